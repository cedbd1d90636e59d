/*
 * Checks how a byte stream is cut into IRC lines and how each line becomes UTF-8 text. The frame
 * helper feeds reads to one LineFramer, which carries an unfinished line from one read to the
 * next, and decodes each line inside the callback. Results are grouped by read, so the tests also
 * see which read completed a line.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "irc/line_decoding.h"
#include "irc/line_framer.h"

namespace kestu::irc {
namespace {

// Frames reads one after another and gives the decoded lines of each read.
std::vector<std::vector<std::string>> frame(const std::vector<std::string>& reads) {
  LineFramer framer;
  std::vector<std::vector<std::string>> out;
  for (const std::string& r : reads) {
    // A group is opened even when the read completes no line, which is why "PING :a" followed by
    // "bc\r\n" gives an empty group and then the whole line.
    out.emplace_back();
    framer.feed(r, [&](std::string_view line) { out.back().push_back(decode_irc_line(line)); });
  }
  return out;
}

using Reads = std::vector<std::vector<std::string>>;

TEST(LineFramer, CasesOfOneOrMoreReads) {
  // The limit counts the bytes before LF, CR included: 8192 and LF is delivered, 8192 and CR LF
  // makes 8193 and is dropped, 8191 and CR LF just fits.
  const std::string max(8192, 'x');
  const std::string just_under(8191, 'y');
  struct Case {
    const char* name;
    std::vector<std::string> reads;
    Reads lines;
  } cases[] = {
      {"ping", {"PING :abc\r\n"}, {{"PING :abc"}}},
      {"bare lf and crlf alone", {"\n\r\n"}, {{}}},
      {"cr cr lf keeps one cr", {"a\r\r\n"}, {{"a\r"}}},
      {"split over two reads", {"PING :a", "bc\r\n"}, {{}, {"PING :abc"}}},
      {"cr and lf split", {"x\r", "\n"}, {{}, {"x"}}},
      {"several lines one read", {"a\r\nb\nc\r\n"}, {{"a", "b", "c"}}},
      {"nul and controls stay",
       {std::string("a\0b\x01\rc\n", 7)},
       {{std::string("a\0b\x01\rc", 6)}}},
      {"8192 then lf delivered", {max + "\n"}, {{max}}},
      {"8192 then crlf dropped, next line fine", {max + "\r\nnext\r\n"}, {{"next"}}},
      {"8191 then crlf delivered", {just_under + "\r\n"}, {{just_under}}},
      {"over-long across reads", {max, "zz", "zz\r\n", "ok\r\n"}, {{}, {}, {}, {"ok"}}},
      {"partial line never delivered", {"no end"}, {{}}},
  };
  for (const auto& c : cases) EXPECT_EQ(frame(c.reads), c.lines) << c.name;
}

TEST(LineFramer, ByteAtATimeMatchesOneRead) {
  // The stream mixes an empty line, a doubled CR and a 9000-byte line, so both empty and over-long
  // lines must vanish whatever the read size.
  const std::string stream = "a\r\n\r\nbb\r\r\n" + std::string(9000, 'q') + "\nend\r\n";
  std::vector<std::string> bytes;
  for (char c : stream) bytes.emplace_back(1, c);
  std::vector<std::string> joined;
  for (auto& read : frame(bytes)) joined.insert(joined.end(), read.begin(), read.end());
  EXPECT_EQ(joined, frame({stream})[0]);
  EXPECT_EQ(joined, (std::vector<std::string>{"a", "bb\r", "end"}));
}

// Keep the order of the rows: the one at index 7 gets its expected text replaced below the table.
// A line that is not valid UTF-8 as a whole is decoded byte by byte, so C3 A9 E9 gives three
// characters.
TEST(DecodeIrcLine, Utf8ElseWindows1252) {
  struct Case {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"caf\xe9", "caf\u00e9"},
      {"caf\xc3\xa9", "caf\u00e9"},
      {"\xc3\xa9\xe9", "\u00c3\u00a9\u00e9"},  // the whole line falls back
      {"\x80\x9f\x8a", "\u20ac\u0178\u0160"},
      {"\x81\x8d\x8f\x90\x9d", "\ufffd\ufffd\ufffd\ufffd\ufffd"},
      {"\xc0\xaf", "\u00c0\u00af"},                      // overlong
      {"\xed\xa0\x80", "\u00ed\u00a0\u20ac"},            // surrogate
      {"\xf4\x90\x80\x80", "\u00f4\u0090\u20ac\u20ac"},  // above U+10FFFF (0x90 is a C1 control)
      {"\xf0\x9f\x98\x80", "\U0001F600"},
      {"plain", "plain"},
  };
  // 0x90 is undefined in Windows-1252: U+FFFD, not U+0090.
  cases[7].text = "\u00f4\ufffd\u20ac\u20ac";
  for (const auto& c : cases) EXPECT_EQ(decode_irc_line(c.bytes), c.text) << c.bytes;
}

}  // namespace
}  // namespace kestu::irc
