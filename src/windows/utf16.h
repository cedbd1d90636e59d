// UTF-8 and UTF-16 apart from any platform: Windows speaks UTF-16 (wchar_t
// strings, registry strings, credential blobs), the program UTF-8. Both
// directions are strict, so a conversion never loses or invents a character.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestu::windows {

// nullopt when the bytes are not UTF-8.
std::optional<std::u16string> utf8_to_utf16(std::string_view utf8);
// nullopt when the code units hold an unpaired surrogate.
std::optional<std::string> utf16_to_utf8(std::u16string_view utf16);

// Code units as little-endian bytes, two a unit, nothing added.
std::vector<std::uint8_t> utf16_le_bytes(std::u16string_view utf16);
// nullopt for an odd number of bytes.
std::optional<std::u16string> utf16_from_le_bytes(std::span<const std::uint8_t> bytes);

}  // namespace kestu::windows
