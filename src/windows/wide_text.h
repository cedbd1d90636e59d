// Windows builds only: wchar_t text, which is UTF-16 there, to and from the
// program's UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "windows/utf16.h"

namespace kestu::windows {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "wchar_t text is UTF-16 on Windows only");

// nullopt when the text is not UTF-8.
inline std::optional<std::wstring> to_wide(std::string_view utf8) {
  auto units = utf8_to_utf16(utf8);
  if (!units) return std::nullopt;
  return std::wstring(units->begin(), units->end());
}

// nullopt when the text holds an unpaired surrogate.
inline std::optional<std::string> from_wide(std::wstring_view wide) {
  return utf16_to_utf8(
      std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

}  // namespace kestu::windows
