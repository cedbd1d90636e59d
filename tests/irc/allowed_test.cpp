/*
 * Checks how the list of permitted hosts is read from JSON and how a requested host, port and TLS
 * flag are matched against it. Valid JSON goes through read_both, which runs the text reader and
 * the parsed-value reader on the same input and demands the same records or the same reason.
 * Repeated keys and broken syntax go to the text reader alone, because a parsed value cannot
 * express them. The matching test normalises the requested host first, as allowlist_matches is
 * given an already normalised one here.
 */
#include "irc/allowed.h"

#include <gtest/gtest.h>

#include "irc/host_policy.h"

namespace kestu::irc {
namespace {

using json = nlohmann::json;

// Both readers must agree wherever a parsed value can express the input.
Result<std::vector<Permitido>> read_both(const std::string& text) {
  auto from_text = read_allowed_json_text(text);
  // json::parse throws on malformed text, so pass this helper nothing but valid JSON; syntax
  // errors have their own test.
  auto from_value = read_allowed(json::parse(text));
  EXPECT_EQ(from_text.ok(), from_value.ok()) << text;
  if (from_text.ok() && from_value.ok()) {
    EXPECT_EQ(*from_text, *from_value);
  } else if (!from_text.ok() && !from_value.ok()) {
    EXPECT_EQ(from_text.error(), from_value.error()) << text;
  }
  // The text reader's result goes back to the caller, so later checks of values and reasons speak
  // for both readers once the comparisons above hold.
  return from_text;
}

TEST(ReadAllowed, BothRecordForms) {
  auto r = read_both(R"([{"host":"irc.a.net","port":6697,"tls":true},["IRC.B.NET.",6667,false],)"
                     R"({"tls":false,"extra":{"deep":[1,2,{"x":null}]},"port":1,"host":"c"}])");
  ASSERT_TRUE(r.ok()) << r.error();
  // ASSERT stops the test here on a wrong count, before the indexing below could run past the end.
  ASSERT_EQ(r->size(), 3u);
  EXPECT_EQ((*r)[0], (Permitido{"irc.a.net", 6697, true}));
  // The host is stored as written, capitals and final dot included; normalising is left to the
  // matching step.
  EXPECT_EQ((*r)[1], (Permitido{"IRC.B.NET.", 6667, false}));
  EXPECT_EQ((*r)[2], (Permitido{"c", 1, false}));
  EXPECT_TRUE(read_both("[]")->empty());
}

TEST(ReadAllowed, ReasonsForMalformedValues) {
  struct Case {
    const char* json;
    const char* reason;
  } cases[] = {
      {R"({"host":"a","port":1,"tls":true})", "invalid type: map, expected a sequence"},
      {R"("x")", "invalid type: string \"x\", expected a sequence"},
      {R"(null)", "invalid type: null, expected a sequence"},
      {R"([["a",1]])", "invalid length 2, expected struct Permitido with 3 elements"},
      {R"([[]])", "invalid length 0, expected struct Permitido with 3 elements"},
      {R"([["a",1,true,[4]]])", "invalid length 4, expected fewer elements in array"},
      {R"([{"host":"a","port":1}])", "missing field `tls`"},
      {R"([{"tls":true}])", "missing field `host`"},
      {R"([{"host":"a","tls":true}])", "missing field `port`"},
      {R"([{"host":"a","port":65536,"tls":true}])", "invalid value: integer `65536`, expected u16"},
      {R"([{"host":"a","port":-1,"tls":true}])", "invalid value: integer `-1`, expected u16"},
      {R"([{"host":"a","port":"6667","tls":true}])", "invalid type: string \"6667\", expected u16"},
      {R"([{"host":"a","port":6667.0,"tls":true}])",
       "invalid type: floating point `6667.0`, expected u16"},
      {R"([{"host":"a","port":1,"tls":1}])", "invalid type: integer `1`, expected a boolean"},
      {R"([{"host":7,"port":1,"tls":true}])", "invalid type: integer `7`, expected a string"},
      {R"([["a",1,true],"x"])", "invalid type: string \"x\", expected struct Permitido"},
      {R"([5])", "invalid type: integer `5`, expected struct Permitido"},
      {R"([null])", "invalid type: null, expected struct Permitido"},
      {R"([[["a"],1,true]])", "invalid type: sequence, expected a string"},
      {R"([{"host":{},"port":1,"tls":true}])", "invalid type: map, expected a string"},
      // The first fault in reading order decides.
      {R"([{"port":"x"},["a"]])", "invalid type: string \"x\", expected u16"},
  };
  for (const auto& c : cases) {
    // Rows with two faults also fix the order: for [{"port":"x"},["a"]] the bad port in the first
    // record is reported, not the missing fields or the short second record.
    auto r = read_both(c.json);
    ASSERT_FALSE(r.ok()) << c.json;
    EXPECT_EQ(r.error(), c.reason) << c.json;
  }
}

TEST(ReadAllowed, KeyGivenTwiceIsRefusedFromTheText) {
  // A parsed object holds one value per key, so the repeated host would be gone before
  // read_allowed saw it. Hence no read_both here.
  auto r = read_allowed_json_text(R"([{"host":"a","port":1,"host":"b","tls":true}])");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "duplicate field `host`");
  r = read_allowed_json_text(R"([{"tls":true,"tls":false,"host":"a","port":1}])");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "duplicate field `tls`");
  // An unknown key twice is skipped like any other.
  EXPECT_TRUE(read_allowed_json_text(R"([{"x":1,"x":2,"host":"a","port":1,"tls":true}])").ok());
}

TEST(ReadAllowed, SyntaxErrorsAreReasonsNotExceptions) {
  // The texts are cut off, have a trailing comma or extra text after the array, or hold half a
  // surrogate pair. A reader that let a parse exception out would fail the test before the check.
  for (const char* text : {"", "[", "[{\"host\":", "[1,]", "[] x", "[\"\\ud800\"]"}) {
    const auto r = read_allowed_json_text(text);
    EXPECT_FALSE(r.ok()) << text;
  }
}

TEST(Allowlist, MatchesAfterNormalisingBothSides) {
  // The second entry is untidy on purpose: " IRC.Example.NET. " must be normalised inside
  // allowlist_matches to equal "irc.example.net".
  const std::vector<Permitido> allowed = {
      {"irc.other.net", 6697, true},
      {" IRC.Example.NET. ", 6697, true},
      {"\u00c9cole.fr", 6667, false},
      {"[2001:db8::1]", 6667, false},
  };
  struct Case {
    const char* host;
    std::uint16_t port;
    bool tls;
    bool ok;
  } cases[] = {
      {"irc.example.net", 6697, true, true},
      {"  Irc.Example.Net.. ", 6697, true, true},
      {"irc.example.net", 6697, false, false},  // TLS flag differs
      {"irc.example.net", 6667, true, false},
      {"\u00e9cole.fr", 6667, false, false},  // non-ASCII case differs
      {"\u00c9cole.fr", 6667, false, true},
      {"2001:db8::1", 6667, false, false},  // brackets count
      {"[2001:DB8::1]", 6667, false, true},
      {".irc.example.net", 6697, true, false},
  };
  for (const auto& c : cases) {
    const std::string host = normalize_host(c.host);
    EXPECT_EQ(allowlist_matches(allowed, host, c.port, c.tls), c.ok) << c.host;
  }
  // An empty list permits nothing; it does not mean that no restriction applies.
  EXPECT_EQ(check_allowlist({}, "irc.example.net", 6697, true).error(), "rede não autorizada");
}

}  // namespace
}  // namespace kestu::irc
