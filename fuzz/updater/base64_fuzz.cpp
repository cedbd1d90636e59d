// Decodes arbitrary text as strict base64: whatever decodes is the one
// canonical spelling of its bytes, so encoding them again gives the text back.
#include <openssl/evp.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/base64.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto bytes = kestu::decode_base64(text);
  if (!bytes) return 0;
  std::string again(4 * ((bytes->size() + 2) / 3) + 1, '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(again.data()), bytes->data(),
                                      static_cast<int>(bytes->size()));
  again.resize(static_cast<std::size_t>(written));
  if (again != text) {
    std::fprintf(stderr, "not canonical\n input: <%.*s>\n again: <%s>\n",
                 static_cast<int>(text.size()), text.data(), again.c_str());
    std::abort();
  }
  return 0;
}
