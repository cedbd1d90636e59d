// Frames arbitrary bytes in reads of arbitrary sizes and decodes every line:
// lines never hold an LF, never exceed the limit, and always decode to UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "irc/line_decoding.h"
#include "irc/line_framer.h"
#include "irc/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kestu::irc;
  if (size == 0) return 0;
  // The first byte chooses the read size, so lines straddle reads in every way.
  const std::size_t chunk = 1 + data[0] % 64;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  LineFramer framer;
  while (!rest.empty()) {
    const std::string_view read = rest.substr(0, chunk);
    rest.remove_prefix(read.size());
    framer.feed(read, [](std::string_view line) {
      if (line.empty() || line.size() > LineFramer::kMaxLineBytes ||
          line.find('\n') != std::string_view::npos) {
        std::abort();
      }
      if (!is_valid_utf8(decode_irc_line(line))) std::abort();
    });
  }
  return 0;
}
