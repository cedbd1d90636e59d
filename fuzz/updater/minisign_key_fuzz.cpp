// Reads arbitrary text as a minisign public-key file: a key or a refusal,
// never a crash; and the settings' form (the base64 of the file) reads to the
// same answer.
#include <openssl/evp.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shell/facilities/updater/minisign.h"

namespace {

std::string base64_of(const std::uint8_t* data, std::size_t size) {
  std::string text(4 * ((size + 2) / 3) + 1, '\0');
  const int written =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), data, static_cast<int>(size));
  text.resize(static_cast<std::size_t>(written));
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace minisign = kestu::shell::updater::minisign;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto from_file = minisign::parse_public_key_file(text);
  const auto from_settings = minisign::decode_public_key(base64_of(data, size));
  if (from_file.ok() != from_settings.ok()) std::abort();
  if (from_file.ok() &&
      (from_file->key_id != from_settings->key_id || from_file->key != from_settings->key))
    std::abort();
  // The settings' text itself is outside input too.
  (void)minisign::decode_public_key(text);
  return 0;
}
