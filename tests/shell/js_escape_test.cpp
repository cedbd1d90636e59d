#include "shell/js_escape.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kestu::shell {
namespace {

// What a page could send, aimed at ending the literal, the call, the script
// element or the line.
const char* const kHostile[] = {
    "\"]);alert(1);//",
    "</script><script>alert(1)</script>",
    "line\xE2\x80\xA8separator and paragraph\xE2\x80\xA9separator",
    "'quote' \\\" backslash \\u0022",
    "<!-- comment --> &amp; &lt;",
    "nul\0byte",
    "control \x01\x1f\x7f",
    "bad utf-8 \xC3\x28 and \xFF",
    "emoji \xF0\x9F\x98\x80 and \xC3\xA9",
};

TEST(JsJsonLiteral, PageTextStaysOneLiteral) {
  for (const char* text : kHostile) {
    Json value = Json::array({{{"event", "x"}, {"payload", std::string(text)}}});
    value.push_back(Json{{std::string(text), text}});
    std::string literal = js_json_literal(value).value();

    // Nothing that could close the script or break the line survives raw.
    for (char c : literal) {
      EXPECT_NE(c, '<') << literal;
      EXPECT_NE(c, '>') << literal;
      EXPECT_NE(c, '&') << literal;
      EXPECT_GE(static_cast<unsigned char>(c), 0x20) << literal;
      EXPECT_LT(static_cast<unsigned char>(c), 0x80) << literal;
    }
    // It is one JSON value, and the same one (invalid UTF-8 replaced).
    Json back = Json::parse(literal, nullptr, false);
    ASSERT_FALSE(back.is_discarded()) << literal;
    EXPECT_EQ(back, Json::parse(value.dump(-1, ' ', false, Json::error_handler_t::replace)));
  }
}

TEST(JsJsonLiteral, KeepsValidTextIntact) {
  Json value = "\"]);alert(1);// </script> \xE2\x80\xA8 \xC3\xA9";
  Json back = Json::parse(js_json_literal(value).value());
  EXPECT_EQ(back, value);
  EXPECT_EQ(js_json_literal(Json::parse(R"({"a":[1,2.5,true,null]})")).value(),
            R"({"a":[1,2.5,true,null]})");
}

// The literal is spelled exactly as nlohmann's ASCII-escaping writer spells the
// value, with "<", ">" and "&" then written \u003c, \u003e and \u0026.
TEST(JsJsonLiteral, SpellsEveryValueAsTheAsciiWriterDoes) {
  auto reference = [](const Json& value) {
    std::string out;
    for (char c : value.dump(-1, ' ', true, Json::error_handler_t::replace)) {
      if (c == '<') out += "\\u003c";
      else if (c == '>') out += "\\u003e";
      else if (c == '&') out += "\\u0026";
      else out += c;
    }
    return out;
  };
  std::vector<Json> values = {
      nullptr, true, false, 0, -1, std::int64_t{-9223372036854775807 - 1},
      std::uint64_t{18446744073709551615u}, 2.5, 1e300, -0.0, 0.1, "", Json::object(),
      Json::array(), "\x7f\x1f\t\n\r\b\f/", "\xEF\xBF\xBF \xF0\x90\x80\x80 \xF4\x8F\xBF\xBF",
      "overlong \xC0\x80", "surrogate \xED\xA0\x80", "past U+10FFFF \xF4\x90\x80\x80",
      "cut \xE2\x80", Json{{"id", "irc-1"}, {"line", ":n!u@h PRIVMSG #k :ol\xC3\xA1 <b>"}},
      Json{{"\xC3\xA9", Json::array({1, "x", Json{{"b", nullptr}}})}, {"a", 1}},
      Json::binary({1, 2, 3})};
  for (const char* text : kHostile) {
    values.emplace_back(std::string(text));
    values.push_back(Json{{std::string(text), text}});
  }
  for (const Json& value : values) {
    EXPECT_EQ(js_json_literal(value).value(), reference(value))
        << value.dump(-1, ' ', true, Json::error_handler_t::replace);
  }
}

}  // namespace
}  // namespace kestu::shell
