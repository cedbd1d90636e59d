#include "shell/js_escape.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace kestu::shell
