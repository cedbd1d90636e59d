// Standard base64 (RFC 4648, section 4) with padding: no white space, no
// other alphabet, the length a multiple of four. Shared by the bridge (the
// page's btoa) and the updater (minisign's key and signature lines).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kestu {

// Before padding the last character holds bits past the data's end (2 of its
// 6 before "=", 4 before "=="). Only zeros there are canonical; other values
// give the same bytes several spellings (RFC 4648, 3.5).
enum class Base64SpareBits { MustBeZero, Ignored };

inline std::optional<std::vector<std::uint8_t>> decode_base64(
    std::string_view text, Base64SpareBits spare = Base64SpareBits::MustBeZero) {
  static constexpr auto kSextet = [] {
    std::array<std::int8_t, 256> table{};
    table.fill(-1);
    constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i)
      table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    return table;
  }();
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') ++padding;
  if (text.size() > 1 && text[text.size() - 2] == '=') ++padding;
  const std::size_t data_chars = text.size() - padding;

  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  std::uint32_t group = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::int8_t sextet = 0;  // padding stands for zero bits
    if (i < data_chars) {
      sextet = kSextet[static_cast<unsigned char>(text[i])];
      if (sextet < 0) return std::nullopt;
    }
    group = (group << 6) | static_cast<std::uint32_t>(sextet);
    if (i % 4 != 3) continue;
    const std::size_t keep = i + 1 == text.size() ? 3 - padding : 3;
    for (std::size_t j = 0; j < keep; ++j)
      out.push_back(static_cast<std::uint8_t>(group >> (16 - 8 * j)));
    group = 0;
  }
  if (padding > 0 && spare == Base64SpareBits::MustBeZero) {
    const unsigned spare_bits = padding == 1 ? 0x3 : 0xF;
    if (kSextet[static_cast<unsigned char>(text[data_chars - 1])] & spare_bits) return std::nullopt;
  }
  return out;
}

}  // namespace kestu
