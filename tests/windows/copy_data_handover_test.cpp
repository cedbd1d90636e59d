// The bytes a later launch on Windows hands the running copy.
#include "shell/facilities/single_instance/copy_data_handover.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestu::shell::single_instance {
namespace {

std::vector<std::uint8_t> le_bytes(std::u16string_view units) {
  std::vector<std::uint8_t> bytes;
  for (char16_t unit : units) {
    bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  return bytes;
}

TEST(CopyDataHandover, DirectoryThenArgumentsEachEndedByNul) {
  auto bytes = encode_handover({{"K", "ã"}, "C:\\"});
  ASSERT_TRUE(bytes) << bytes.error();
  // The directory comes first although it is the struct's second member. The eight units are C, :,
  // \, NUL, K, NUL, ã, NUL, so 16 bytes.
  EXPECT_EQ(*bytes, le_bytes(std::u16string(u"C:\\\0K\0\u00E3\0", 8)));
}

TEST(CopyDataHandover, RoundTripKeepsEveryText) {
  const CopyDataHandover cases[] = {
      {{"C:\\Programas\\Kestu\\Kestu.exe"}, "C:\\"},
      {{"Kestu.exe", "kestuapp://convite/abc", "--oculto"}, "D:\\área de trabalho"},
      // Blanks, an empty argument, quotes, a character outside the BMP.
      {{"Kestu.exe", "olá mundo", "", "a \"b\" c", "\xF0\x9F\x98\x80 漢字"}, "C:\\pasta com espaço"},
      {{"Kestu.exe"}, ""},
  };
  for (const auto& handover : cases) {
    auto bytes = encode_handover(handover);
    ASSERT_TRUE(bytes) << bytes.error();
    auto back = decode_handover(*bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->args, handover.args);
    EXPECT_EQ(back->cwd, handover.cwd);
  }
}

TEST(CopyDataHandover, RefusesWhatWindowsCannotCarry) {
  // Arguments are numbered from 0, the program's own name. A NUL inside a text is refused because
  // NUL ends each text, so "a\0b" would read back as two arguments. ED A0 80 is a surrogate
  // written as UTF-8, which is not valid UTF-8.
  const struct {
    CopyDataHandover handover;
    const char* error;
  } cases[] = {
      {{{}, "C:\\"}, "no arguments to hand over"},
      {{{"Kestu.exe", "\xFF"}, "C:\\"}, "argument 1 is not text that Windows can carry"},
      {{{"Kestu.exe", std::string("a\0b", 3)}, "C:\\"},
       "argument 1 is not text that Windows can carry"},
      {{{"\xC3"}, "C:\\"}, "argument 0 is not text that Windows can carry"},
      {{{"Kestu.exe"}, "C:\\\xED\xA0\x80"},
       "the working directory is not text that Windows can carry"},
  };
  for (const auto& c : cases) {
    auto bytes = encode_handover(c.handover);
    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.error(), c.error);
  }
}

TEST(CopyDataHandover, RefusesMalformedMessages) {
  const std::vector<std::uint8_t> cases[] = {
      {},
      {'C', 0, 0},                                 // odd byte count
      le_bytes(std::u16string(u"C:\\\0K", 5)),     // last text not ended
      le_bytes(std::u16string(u"C:\\\0", 4)),      // a directory, no argument
      le_bytes(std::u16string(u"\0", 1)),          // one empty text only
      le_bytes(std::u16string(u"C:\\\0\xD800\0", 6)),  // unpaired surrogate
      le_bytes(std::u16string(u"C:\\\0K\xDC00\0", 7)),
  };
  // The rows are 0, 3, 10, 8, 2, 12 and 14 bytes long, so the printed size tells which one failed.
  for (const auto& bytes : cases) EXPECT_FALSE(decode_handover(bytes)) << bytes.size();
}

}  // namespace
}  // namespace kestu::shell::single_instance
