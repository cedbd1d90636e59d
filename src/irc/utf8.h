// Small UTF-8 helpers shared by the host policy, the line decoder and sending.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestu::irc {

// One character read from UTF-8 text. An invalid or truncated sequence is read
// as a single byte with valid == false, so scanning always moves forward.
struct Utf8Char {
  char32_t code_point;
  std::size_t length;
  bool valid;
};

// Reads the character that starts at pos (pos < text.size()) by RFC 3629:
// no overlong forms, no surrogates, nothing above U+10FFFF.
Utf8Char read_utf8_char(std::string_view text, std::size_t pos);

bool is_valid_utf8(std::string_view bytes);

// The characters with the Unicode White_Space property.
bool is_unicode_white_space(char32_t c);

// C0 and C1 control characters, DEL included.
inline bool is_control_char(char32_t c) {
  return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

// The text without Unicode white space at either end.
std::string_view trim_unicode_white_space(std::string_view text);

void append_utf8(std::string& out, char32_t c);

}  // namespace kestu::irc
