/*
 * Chooses one decoding for the line as a whole: a single invalid UTF-8 sequence sends every byte,
 * even those of well-formed sequences, through the Windows-1252 path.
 */
#include "irc/line_decoding.h"

#include "irc/utf8.h"

namespace kestu::irc {
namespace {

// Windows-1252 at 0x80..0x9F; U+FFFD where the code page assigns nothing.
constexpr char32_t kWindows1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,  // 88..8F
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,  // 98..9F
};

}  // namespace

std::string decode_irc_line(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string text;
  text.reserve(bytes.size() * 2);
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    // Byte 0x80 takes index 0, U+20AC; 0xE9 lies outside the table and is its own code point,
    // U+00E9.
    append_utf8(text, b >= 0x80 && b <= 0x9F ? kWindows1252High[b - 0x80] : char32_t{b});
  }
  return text;
}

}  // namespace kestu::irc
