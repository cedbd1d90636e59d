// The percent-encode sets of the URL Standard and the helpers that use them.
#pragma once

#include "base/ascii.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestu::url::detail {

// One bit per set, so a single table answers "is this byte in that set".
enum class EncodeSet : uint8_t {
  kC0Control = 1 << 0,
  kFragment = 1 << 1,
  kQuery = 1 << 2,
  kSpecialQuery = 1 << 3,
  kPath = 1 << 4,
  kUserinfo = 1 << 5,
  kComponent = 1 << 6,
};

namespace tables {

constexpr uint8_t bit(EncodeSet set) {
  return static_cast<uint8_t>(set);
}

constexpr std::array<uint8_t, 256> build_encode_sets() {
  std::array<uint8_t, 256> t{};
  auto add = [&t](uint8_t sets, std::string_view chars) {
    for (char c : chars) t[static_cast<unsigned char>(c)] |= sets;
  };
  const uint8_t all = 0x7F;
  const uint8_t from_query = bit(EncodeSet::kQuery) | bit(EncodeSet::kSpecialQuery) |
                             bit(EncodeSet::kPath) | bit(EncodeSet::kUserinfo) |
                             bit(EncodeSet::kComponent);
  const uint8_t from_path =
      bit(EncodeSet::kPath) | bit(EncodeSet::kUserinfo) | bit(EncodeSet::kComponent);
  const uint8_t from_userinfo = bit(EncodeSet::kUserinfo) | bit(EncodeSet::kComponent);
  // C0 control percent-encode set: C0 controls and code points above U+007E (~);
  // every other set contains it.
  for (int b = 0; b < 256; ++b) {
    if (b <= 0x1F || b > 0x7E) t[b] = all;
  }
  add(bit(EncodeSet::kFragment), " \"<>`");
  add(from_query, " \"#<>");
  add(bit(EncodeSet::kSpecialQuery), "'");
  add(from_path, "?^`{}");
  add(from_userinfo, "/:;=@[\\]^|");
  add(bit(EncodeSet::kComponent), "$%&+,");
  return t;
}

inline constexpr std::array<uint8_t, 256> kEncodeSets = build_encode_sets();

}  // namespace tables

using kestu::hex_digit_value;

inline bool in_encode_set(unsigned char byte, EncodeSet set) {
  return (tables::kEncodeSets[byte] & static_cast<uint8_t>(set)) != 0;
}

// Appends `byte`, as "%XX" (upper-case hex) when it is in `set`. Input is
// UTF-8, so "UTF-8 percent-encode a code point" is this, byte by byte.
inline void append_percent_encoded(std::string& out, unsigned char byte, EncodeSet set) {
  if (!in_encode_set(byte, set)) {
    out.push_back(static_cast<char>(byte));
    return;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  const char triple[3] = {'%', kHex[byte >> 4], kHex[byte & 0xF]};
  out.append(triple, 3);
}

void append_percent_encoded(std::string& out, std::string_view bytes, EncodeSet set);

// Percent-decodes `input` onto `out`; a '%' not followed by two hex digits stays.
void append_percent_decoded(std::string& out, std::string_view input);

}  // namespace kestu::url::detail
