// Reads arbitrary bytes as a custom-scheme request's path: the key is always
// "/" and UTF-8 segments with no separator and no empty segment, and reading
// a key as a path again gives the same key.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shell/scheme/request_path.h"

namespace {

using kestu::shell::percent_decode_utf8;
using kestu::shell::request_path_to_key;

[[noreturn]] void die(std::string_view what, std::string_view path, std::string_view key) {
  std::fprintf(stderr, "%.*s\n path: <%.*s>\n key:  <%.*s>\n", static_cast<int>(what.size()),
               what.data(), static_cast<int>(path.size()), path.data(),
               static_cast<int>(key.size()), key.data());
  std::abort();
}

// Well-formed UTF-8 (no surrogates, no overlong forms, nothing past U+10FFFF).
bool is_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto lead = static_cast<std::uint8_t>(s[i]);
    std::size_t more = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      more = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      more = 2;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      more = 3;
    } else if (lead >= 0x80) {
      return false;
    }
    if (more >= s.size() - i) return false;
    std::uint32_t code = more == 0 ? lead : lead & (0x3F >> more);
    for (std::size_t k = 1; k <= more; ++k) {
      const auto next = static_cast<std::uint8_t>(s[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = code << 6 | (next & 0x3F);
    }
    if ((more == 2 && code < 0x800) || (more == 3 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF))
      return false;
    i += more + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view path(reinterpret_cast<const char*>(data), size);
  const std::string key = request_path_to_key(path);
  if (!key.starts_with('/')) die("a key not starting with /", path, key);
  if (!is_utf8(key)) die("a key that is not UTF-8", path, key);
  if (key.find('\\') != std::string::npos) die("a backslash in a key", path, key);
  if (key.find("//") != std::string::npos) die("an empty segment in a key", path, key);
  if (key.size() > 1 && key.ends_with('/')) die("a key ending in /", path, key);
  // Decoded text is UTF-8, and decoding it again changes nothing unless it
  // still holds a percent sign.
  const std::string decoded = percent_decode_utf8(path);
  if (!is_utf8(decoded)) die("decoded text that is not UTF-8", path, decoded);
  if (decoded.find('%') == std::string::npos && percent_decode_utf8(decoded) != decoded)
    die("decoding twice changed the text", path, decoded);
  if (key != "/" && key.find('%') == std::string::npos && request_path_to_key(key) != key)
    die("a key read again as a path is another key", path, key);
  return 0;
}
