/*
 * Checks that version text parses into its fields, writes back unchanged and compares by
 * precedence. Malformed text must give a failed result, tested with ok() before the value is used.
 * The ordering test parses its texts first and compares the results, so it relies on parsing being
 * right.
 */
#include "shell/semver.h"

#include <gtest/gtest.h>

namespace kestu::shell {
namespace {

TEST(SemVer, ParsesAndWritesBack) {
  auto v = SemVer::parse("0.2.0");
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(v->major, 0u);
  EXPECT_EQ(v->minor, 2u);
  EXPECT_EQ(v->patch, 0u);
  EXPECT_TRUE(v->pre_release.empty());
  EXPECT_TRUE(v->build.empty());
  EXPECT_EQ(v->to_string(), "0.2.0");
  for (const char* text : {"1.0.0-alpha.1+build.5", "10.20.30", "1.0.0-0.3.7", "1.0.0+x-y"})
    EXPECT_EQ(SemVer::parse(text)->to_string(), text);
}

TEST(SemVer, RefusesMalformedText) {
  for (const char* text :
       {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.02.3", "v1.2.3", " 1.2.3", "1.2.3-", "1.2.3-01",
        "1.2.3-a..b", "1.2.3+", "1.2.3-a_b", "99999999999999999999.0.0", "1.-2.3"})
    EXPECT_FALSE(SemVer::parse(text).ok()) << text;
}

TEST(SemVer, OrdersByPrecedence) {
  // Ascending, from the standard's own example, plus build metadata ignored.
  const char* order[] = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
                         "1.0.0-beta",  "1.0.0-beta.2",  "1.0.0-beta.11",
                         "1.0.0-rc.1",  "1.0.0",         "1.0.1",
                         "1.1.0",       "2.0.0"};
  // Compares neighbours only. Numeric parts count as numbers: beta.2 comes before beta.11, which
  // text order would reverse.
  for (std::size_t i = 0; i + 1 < std::size(order); ++i)
    EXPECT_LT(*SemVer::parse(order[i]), *SemVer::parse(order[i + 1])) << order[i];
  EXPECT_EQ(*SemVer::parse("1.0.0+a"), *SemVer::parse("1.0.0+b"));
  // Minor 10 beats 9 although the patch is lower.
  EXPECT_GT(*SemVer::parse("0.10.0"), *SemVer::parse("0.9.9"));
}

}  // namespace
}  // namespace kestu::shell
