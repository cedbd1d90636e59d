/*
 * Converts text between UTF-8 and UTF-16, and UTF-16 code units to and from little-endian bytes.
 * The text conversions go character by character and give up with nullopt at the first malformed
 * one, so no partial result gets out. The byte conversions only split and join units and do not
 * check surrogate pairing.
 */
#include "windows/utf16.h"

#include "base/utf8.h"

namespace kestu::windows {
namespace {

bool is_high_surrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool is_low_surrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

std::optional<std::u16string> utf8_to_utf16(std::string_view utf8) {
  std::u16string out;
  // Enough for any input: one to three UTF-8 bytes become one unit, and four become two.
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    const Utf8Char ch = read_utf8_char(utf8, pos);
    if (!ch.valid) return std::nullopt;
    if (ch.code_point < 0x10000) {
      out += static_cast<char16_t>(ch.code_point);
    } else {
      // U+1F600 leaves 0xF600: the upper ten bits, 0x3D, give 0xD83D and the lower ten, 0x200,
      // give 0xDE00.
      const char32_t c = ch.code_point - 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
    pos += ch.length;
  }
  return out;
}

std::optional<std::string> utf16_to_utf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    const char16_t unit = utf16[i];
    // A low surrogate met here has no partner, since the one that completes a pair is skipped by
    // the extra ++i below.
    if (is_low_surrogate(unit)) return std::nullopt;
    if (!is_high_surrogate(unit)) {
      append_utf8(out, unit);
      continue;
    }
    if (i + 1 == utf16.size() || !is_low_surrogate(utf16[i + 1])) return std::nullopt;
    append_utf8(out, 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
    ++i;
  }
  return out;
}

std::vector<std::uint8_t> utf16_le_bytes(std::u16string_view utf16) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(utf16.size() * 2);
  for (char16_t unit : utf16) {
    bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  return bytes;
}

std::optional<std::u16string> utf16_from_le_bytes(std::span<const std::uint8_t> bytes) {
  if (bytes.size() % 2 != 0) return std::nullopt;
  std::u16string units;
  units.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    // The second byte is the high one: 3D D8 becomes 0xD83D.
    units += static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
  }
  return units;
}

}  // namespace kestu::windows
