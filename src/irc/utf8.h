// Small UTF-8 helpers shared by the host policy, the line decoder and sending.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/utf8.h"

namespace kestu::irc {

using kestu::append_utf8;
using kestu::read_utf8_char;
using kestu::Utf8Char;

bool is_valid_utf8(std::string_view bytes);

// The characters with the Unicode White_Space property.
bool is_unicode_white_space(char32_t c);

// C0 and C1 control characters, DEL included.
inline bool is_control_char(char32_t c) {
  return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

// The text without Unicode white space at either end.
std::string_view trim_unicode_white_space(std::string_view text);

}  // namespace kestu::irc
