#include "shell/json_io.h"

#include <gtest/gtest.h>

#include <string>

namespace kestu::shell {
namespace {

std::string nested_arrays(std::size_t levels) {
  return std::string(levels, '[') + std::string(levels, ']');
}

// Built level by level, never copied: a value this deep cannot be read.
Json nested_value(std::size_t levels) {
  Json value = Json::array();
  Json* inner = &value;
  for (std::size_t i = 1; i < levels; ++i) {
    inner->push_back(Json::array());
    inner = &inner->back();
  }
  return value;
}

TEST(JsonIo, ReadingStopsPastTheDepthBound) {
  struct Case {
    std::string text;
    bool read;
  };
  const Case cases[] = {
      {"7", true},
      {nested_arrays(kMaxJsonDepth), true},
      {"{\"a\":" + nested_arrays(kMaxJsonDepth - 1) + ",\"b\":[1,{\"c\":[]}]}", true},
      {nested_arrays(kMaxJsonDepth + 1), false},
      {"{\"a\":" + nested_arrays(kMaxJsonDepth) + "}", false},
      {"[1,2,{\"deep\":" + nested_arrays(100000) + "}]", false},
  };
  for (const auto& c : cases) {
    auto read = read_json(c.text);
    EXPECT_EQ(read.ok(), c.read) << c.text.substr(0, 40);
    if (!read.ok()) {
      EXPECT_EQ(read.error(), "nested more than 128 levels deep");
    }
  }
  // Too deep is told apart from not JSON at all; a bound of the caller's own.
  EXPECT_EQ(read_json("[1,").error(), "not valid JSON");
  EXPECT_EQ(read_json(nested_arrays(4), 3).error(), "nested more than 3 levels deep");
  EXPECT_TRUE(read_json(nested_arrays(3), 3).ok());
}

TEST(JsonIo, WritingRefusesWhatIsTooDeepAndNeverThrowsOnBadText) {
  EXPECT_EQ(*write_json(nested_value(kMaxJsonDepth)), nested_arrays(kMaxJsonDepth));
  for (std::size_t levels : {kMaxJsonDepth + 1, std::size_t{100000}}) {
    auto written = write_json(nested_value(levels));
    ASSERT_FALSE(written.ok()) << levels;
    EXPECT_EQ(written.error(), "nested more than 128 levels deep");
  }
  EXPECT_TRUE(json_depth_within(nested_value(3), 3));
  EXPECT_FALSE(json_depth_within(nested_value(4), 3));
  EXPECT_TRUE(json_depth_within(Json::array({1, Json::object(), Json::array({2})}), 2));

  // Bytes that are not UTF-8 (a launch argument, a file name) become U+FFFD.
  EXPECT_EQ(*write_json(Json::array({"kestuapp://convite/\xff\xfe"})),
            "[\"kestuapp://convite/\xEF\xBF\xBD\xEF\xBF\xBD\"]");
  EXPECT_EQ(*write_json(Json("\xff"), JsonAscii::Escaped), "\"\\ufffd\"");
}

}  // namespace
}  // namespace kestu::shell
