/*
 * Asks Windows for the message of an error code, trims its end and converts it to UTF-8, falling
 * back to the bare number when that yields no text.
 */
#include <windows.h>

#include "windows/utf16.h"
#include "windows/windows_error.h"

namespace kestu::windows {

std::string windows_error_text(std::uint32_t code) {
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER the system writes a pointer through this argument, hence the cast of the
  // pointer's address. IGNORE_INSERTS leaves marks such as %1 alone, as no arguments are passed.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::optional<std::string> text;
  if (length > 0 && buffer != nullptr) {
    std::u16string_view units(reinterpret_cast<const char16_t*>(buffer), length);
    while (!units.empty() && (units.back() == u'\n' || units.back() == u'\r' ||
                              units.back() == u' ' || units.back() == u'.')) {
      units.remove_suffix(1);
    }
    text = utf16_to_utf8(units);
  }
  // The text has been copied by now; units still points into this buffer and must not be used
  // afterwards.
  if (buffer != nullptr) LocalFree(buffer);
  if (!text || text->empty()) return "error " + std::to_string(code);
  return *text;
}

}  // namespace kestu::windows
