/*
 * Tests strict conversion between UTF-8 and UTF-16, and between UTF-16 units and little-endian
 * bytes.
 */
#include "windows/utf16.h"

#include <gtest/gtest.h>

namespace kestu::windows {
namespace {

TEST(Utf16, RoundTripsEveryPlane) {
  // ASCII, Latin-1, the BMP's top, and a pair beyond it.
  const std::string text = "a\xC3\xA7\xE2\x82\xAC\xEF\xBF\xBF\xF0\x9F\x98\x80";
  const auto units = utf8_to_utf16(text);
  ASSERT_TRUE(units);
  // The last character is U+1F600: less 0x10000 it leaves 0xF600, whose upper ten bits give 0xD83D
  // and lower ten 0xDE00.
  EXPECT_EQ(*units, (std::u16string{u'a', 0xE7, 0x20AC, 0xFFFF, 0xD83D, 0xDE00}));
  EXPECT_EQ(utf16_to_utf8(*units), text);
  EXPECT_EQ(utf8_to_utf16(""), std::u16string());
}

TEST(Utf16, RefusesWhatIsNotUtf8) {
  // In order: a lone continuation byte, two overlong forms of "/", an encoded surrogate, a value
  // above U+10FFFF, two cut-off sequences, and a byte UTF-8 never uses.
  for (std::string_view bad : {"\x80", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80",
                               "\xF4\x90\x80\x80", "\xC3", "\xE2\x82", "\xFF"}) {
    EXPECT_FALSE(utf8_to_utf16(bad)) << testing::PrintToString(std::string(bad));
  }
}

TEST(Utf16, RefusesUnpairedSurrogates) {
  for (std::u16string bad : {std::u16string{0xD800}, std::u16string{0xDC00, u'a'},
                             std::u16string{u'a', 0xD83D, u'b'}, std::u16string{0xDE00, 0xD83D}}) {
    EXPECT_FALSE(utf16_to_utf8(bad));
  }
}

TEST(Utf16, LittleEndianBytes) {
  const std::u16string units{u'A', 0x20AC};
  const std::vector<std::uint8_t> bytes{0x41, 0x00, 0xAC, 0x20};
  EXPECT_EQ(utf16_le_bytes(units), bytes);
  EXPECT_EQ(utf16_from_le_bytes(bytes), units);
  // Three bytes leave half a unit over, so the whole input is refused.
  const std::uint8_t odd[] = {0x41, 0x00, 0x42};
  EXPECT_FALSE(utf16_from_le_bytes(odd));
}

}  // namespace
}  // namespace kestu::windows
