/*
 * Walks UTF-8 text one character at a time with read_utf8_char, whose length moves the position
 * on, to validate the text or to trim it.
 */
#include "irc/utf8.h"

namespace kestu::irc {

bool is_valid_utf8(std::string_view bytes) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    // ASCII runs dominate IRC traffic; skip them without decoding.
    if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
      ++pos;
      continue;
    }
    const Utf8Char ch = read_utf8_char(bytes, pos);
    if (!ch.valid) return false;
    pos += ch.length;
  }
  return true;
}

bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// A begin still at text.size() means nothing to keep was found. Ill-formed bytes count as text and
// are kept. For " a b ", begin becomes 1 and end 4, so substr(1, 3) gives "a b".
std::string_view trim_unicode_white_space(std::string_view text) {
  std::size_t begin = text.size();
  std::size_t end = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Char ch = read_utf8_char(text, pos);
    const bool white = ch.valid && is_unicode_white_space(ch.code_point);
    if (!white) {
      if (begin == text.size()) begin = pos;
      end = pos + ch.length;
    }
    pos += ch.length;
  }
  if (begin == text.size()) return {};
  return text.substr(begin, end - begin);
}

}  // namespace kestu::irc
