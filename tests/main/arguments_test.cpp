/*
 * Checks how command arguments are read from a page's JSON payload. The bare integer readers come
 * first, then decode_argument, which looks up the spec's key, converts its value to the spec's
 * type and puts the command and key in front of any failure. Most tests are tables that pair an
 * input with its exact outcome, and the error texts are compared whole, so rewording one in the
 * code breaks a row here.
 */
#include "main/arguments.h"

#include <gtest/gtest.h>

#include <string>

namespace kestu::host {
namespace {

using shell::Json;

struct U32Case {
  const char* json;  // as the page wrote it
  bool accepted;
  // Compared only in accepted rows; refused rows leave it at 0 and are judged by reason instead.
  std::uint32_t value;
  const char* reason;
};

// The parser's storage decides the kind before the range is looked at. 3.0 and 1e3 are whole
// numbers but are stored as floating point, so they fail as a type. 4294967296 is still an integer
// and fails as a value, while 18446744073709551616 is one above the 64-bit maximum, becomes a
// double and fails as a type again.
TEST(ReadU32, AcceptsJsonIntegersInRangeOnly) {
  const U32Case cases[] = {
      {"0", true, 0, ""},
      {"3", true, 3, ""},
      {"4294967295", true, 4294967295u, ""},
      {"-1", false, 0, "invalid value: integer `-1`, expected u32"},
      {"4294967296", false, 0, "invalid value: integer `4294967296`, expected u32"},
      {"2.5", false, 0, "invalid type: floating point `2.5`, expected u32"},
      {"1e3", false, 0, "invalid type: floating point `1000.0`, expected u32"},
      {"3.0", false, 0, "invalid type: floating point `3.0`, expected u32"},
      {"\"3\"", false, 0, "invalid type: string \"3\", expected u32"},
      {"true", false, 0, "invalid type: boolean `true`, expected u32"},
      {"null", false, 0, "invalid type: null, expected u32"},
      {"[3]", false, 0, "invalid type: sequence, expected u32"},
      {"{}", false, 0, "invalid type: map, expected u32"},
      {"18446744073709551616", false, 0,
       "invalid type: floating point `1.8446744073709552e+19`, expected u32"},
  };
  for (const auto& c : cases) {
    auto result = read_u32(Json::parse(c.json));
    EXPECT_EQ(result.ok(), c.accepted) << c.json;
    // Both sides are tested again so that a mismatch reported just above does not go on to read a
    // value or an error the result does not hold.
    if (c.accepted && result.ok()) {
      EXPECT_EQ(*result, c.value) << c.json;
    } else if (!c.accepted && !result.ok()) {
      EXPECT_EQ(result.error(), c.reason) << c.json;
    }
  }
}

// The range must be checked before narrowing: cut to 16 bits, 65536 would become 0 and 70000 would
// become 4464, both of which look valid.
TEST(ReadU16, RangeIsSixteenBits) {
  EXPECT_EQ(*read_u16(Json::parse("65535")), 65535);
  EXPECT_EQ(read_u16(Json::parse("65536")).error(), "invalid value: integer `65536`, expected u16");
  EXPECT_EQ(read_u16(Json::parse("70000")).error(), "invalid value: integer `70000`, expected u16");
}

struct DecodeCase {
  const char* payload;
  ArgSpec spec;
  const char* error;  // nullptr: accepted
};

// A key has to match in case, so "On" counts as missing, but a key present with null is a type
// error and not a missing key. Unknown extra keys are ignored, and an empty string is a valid
// text.
TEST(DecodeArgument, RejectionTexts) {
  const DecodeCase cases[] = {
      {R"({"on":true})", {"on", ArgType::Boolean}, nullptr},
      {R"({"on":true,"extra":1})", {"on", ArgType::Boolean}, nullptr},
      {R"({"on":1})",
       {"on", ArgType::Boolean},
       "invalid args `on` for command `cmd`: invalid type: integer `1`, expected a boolean"},
      {R"({"on":"true"})",
       {"on", ArgType::Boolean},
       "invalid args `on` for command `cmd`: invalid type: string \"true\", expected a boolean"},
      {R"({"on":null})",
       {"on", ArgType::Boolean},
       "invalid args `on` for command `cmd`: invalid type: null, expected a boolean"},
      {R"({})",
       {"on", ArgType::Boolean},
       "invalid args `on` for command `cmd`: command cmd missing required key on"},
      {R"({"On":true})",
       {"on", ArgType::Boolean},
       "invalid args `on` for command `cmd`: command cmd missing required key on"},
      // A payload that is not an object has none of the keys.
      {R"([true])",
       {"on", ArgType::Boolean},
       "invalid args `on` for command `cmd`: command cmd missing required key on"},
      {R"(null)",
       {"id", ArgType::Text},
       "invalid args `id` for command `cmd`: command cmd missing required key id"},
      {R"("on")",
       {"on", ArgType::Boolean},
       "invalid args `on` for command `cmd`: command cmd missing required key on"},
      {R"({"id":""})", {"id", ArgType::Text}, nullptr},
      {R"({"id":7})",
       {"id", ArgType::Text},
       "invalid args `id` for command `cmd`: invalid type: integer `7`, expected a string"},
      {R"({"count":-1})",
       {"count", ArgType::U32},
       "invalid args `count` for command `cmd`: invalid value: integer `-1`, expected u32"},
  };
  for (const auto& c : cases) {
    auto result = decode_argument(Json::parse(c.payload), "cmd", c.spec);
    if (c.error == nullptr) {
      EXPECT_TRUE(result.ok()) << c.payload << ": " << (result.ok() ? "" : result.error());
    } else {
      // Ends the test at a wrongly accepted row, because the next line needs an error to read.
      ASSERT_FALSE(result.ok()) << c.payload;
      EXPECT_EQ(result.error(), c.error) << c.payload;
    }
  }
}

// The two bytes spell an empty JSON object, yet the payload is refused for its kind. Parsing them
// would give the missing-key text instead.
TEST(DecodeArgument, BytesPayloadHasNoValues) {
  auto result = decode_argument(shell::Bytes{'{', '}'}, "set_autostart", {"on", ArgType::Boolean});
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(),
            "invalid args `on` for command `set_autostart`: command set_autostart expected a value "
            "for key on but the IPC call used a bytes payload");
}

// std::get throws if the variant holds another type, so a port kept as a 32-bit number would fail
// here even with the right value. The quote inside the text must come back bare, without its JSON
// escape.
TEST(DecodeArgument, DecodedValuesKeepTheirType) {
  auto text = decode_argument(Json{{"id", "a\"b"}}, "c", {"id", ArgType::Text});
  EXPECT_EQ(std::get<std::string>(*text), "a\"b");
  auto port = decode_argument(Json{{"port", 6697}}, "c", {"port", ArgType::U16});
  EXPECT_EQ(std::get<std::uint16_t>(*port), 6697);
}

}  // namespace
}  // namespace kestu::host
