/*
 * Checks the pieces that make up a page's content security policy. compose_policy() is run over a
 * table that adds hashes and nonces to a configured policy. fill_nonce_placeholders() is given
 * hand-made nonce sources, so its results can be predicted and its failure provoked.
 * random_nonce(), whose output cannot be predicted, is checked by its form and by two draws being
 * different. The nonces found in a body have the same type that compose_policy() takes.
 */
#include "shell/scheme/policy_header.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kestu::shell {
namespace {

// The kind decides the directive: Script hashes go to script-src and Style hashes to style-src.
// The short texts stand for real hashes, as composing only has to place them.
const PolicyHash kScript1{PolicyHash::Script, "'sha256-AAAA'"};
const PolicyHash kScript2{PolicyHash::Script, "'sha256-BBBB'"};
const PolicyHash kStyle1{PolicyHash::Style, "'sha256-SSSS'"};

constexpr std::string_view kPolicy =
    "default-src 'self'; style-src 'self' 'unsafe-inline'; "
    "script-src 'self' 'wasm-unsafe-eval' https://cdn.example";

struct Case {
  const char* name;
  std::string_view policy;
  std::vector<PolicyHash> hashes;
  // Script nonces come first and style nonces second, as the row with {"11", "22"} and {"33"}
  // shows.
  PageNonces nonces;
  std::string_view expected;
};

TEST(ComposePolicy, Table) {
  // When script-src is missing, the added directive copies the sources of default-src, puts the
  // hash behind them and goes to the end of the policy; default-src itself stays as it was. With
  // neither directive nothing is added, because a new script-src would start to restrict scripts
  // that were free until then.
  const Case cases[] = {
      {"nothing to add leaves the policy as configured", kPolicy, {}, {}, kPolicy},
      {"script hashes go to the end of script-src only",
       kPolicy,
       {kScript1, kScript2},
       {},
       "default-src 'self'; style-src 'self' 'unsafe-inline'; "
       "script-src 'self' 'wasm-unsafe-eval' https://cdn.example 'sha256-AAAA' 'sha256-BBBB'"},
      {"'self' is put first when missing",
       "script-src https://cdn.example",
       {kScript1},
       {},
       "script-src 'self' https://cdn.example 'sha256-AAAA'"},
      {"'self' is recognised in any case",
       "script-src 'SELF'",
       {kScript1},
       {},
       "script-src 'SELF' 'sha256-AAAA'"},
      {"a source already there is not repeated",
       "script-src 'self' 'sha256-AAAA'",
       {kScript1, kScript2, kScript1},
       {},
       "script-src 'self' 'sha256-AAAA' 'sha256-BBBB'"},
      {"style hashes go to style-src",
       kPolicy,
       {kStyle1},
       {},
       "default-src 'self'; style-src 'self' 'unsafe-inline' 'sha256-SSSS'; "
       "script-src 'self' 'wasm-unsafe-eval' https://cdn.example"},
      {"nonces follow the hashes",
       "script-src 'self'; style-src 'self'",
       {kScript1},
       {{"11", "22"}, {"33"}},
       "script-src 'self' 'sha256-AAAA' 'nonce-11' 'nonce-22'; style-src 'self' 'nonce-33'"},
      {"directive names are matched in any case",
       "Script-Src 'self'",
       {kScript1},
       {},
       "Script-Src 'self' 'sha256-AAAA'"},
      {"'none' gives way to the added sources",
       "script-src 'none'",
       {kScript1},
       {},
       "script-src 'self' 'sha256-AAAA'"},
      {"a missing directive starts from default-src",
       "default-src 'self' https://a.example; img-src data:",
       {kScript1},
       {},
       "default-src 'self' https://a.example; img-src data:; "
       "script-src 'self' https://a.example 'sha256-AAAA'"},
      {"without script-src or default-src scripts stay unrestricted",
       "img-src 'self'",
       {kScript1},
       {},
       "img-src 'self'"},
      {"only the first of two directives counts",
       "script-src 'self'; script-src https://b.example",
       {kScript1},
       {},
       "script-src 'self' 'sha256-AAAA'; script-src https://b.example"},
      {"stray white space and empty directives are dropped",
       "  default-src   'self' ;; script-src\t'self'  ;",
       {},
       {},
       "default-src 'self'; script-src 'self'"},
  };
  for (const auto& c : cases) {
    // Compared as whole text, so the order of directives, the spacing and the case of what was
    // configured are checked as well.
    EXPECT_EQ(compose_policy(c.policy, c.hashes, c.nonces), c.expected) << c.name;
  }
}

// Gives a body that can be changed, since the placeholders are filled in place.
std::vector<std::uint8_t> bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

TEST(NoncePlaceholders, EachOccurrenceGetsItsOwnValue) {
  int counter = 0;
  // Counting instead of drawing random numbers shows which call filled which place: the style gets
  // 1 and the two script placeholders 2 and 3.
  const NonceSource counting = [&]() -> Result<std::string> { return std::to_string(++counter); };
  auto body = bytes(
      "<style nonce=\"__KESTU_STYLE_NONCE__\"></style>"
      "<script nonce=\"__KESTU_SCRIPT_NONCE__\"></script>__KESTU_SCRIPT_NONCE__");
  const auto nonces = fill_nonce_placeholders(body, counting);
  ASSERT_TRUE(nonces.ok());
  EXPECT_EQ(std::string(body.begin(), body.end()),
            "<style nonce=\"1\"></style><script nonce=\"2\"></script>3");
  EXPECT_EQ(nonces->style, std::vector<std::string>{"1"});
  // The second value comes from a placeholder outside any tag, so the search goes by the text
  // alone and not by the markup around it.
  EXPECT_EQ(nonces->script, (std::vector<std::string>{"2", "3"}));
}

TEST(NoncePlaceholders, BodyWithoutPlaceholdersIsUntouched) {
  // Fails if it is ever asked, so the success below also shows that no nonce was drawn.
  const NonceSource never = []() -> Result<std::string> { return fail("not called"); };
  // A near miss: the two closing underscores are absent, so this is no placeholder.
  auto body = bytes("<p>__KESTU_SCRIPT_NONCE</p>");
  const auto nonces = fill_nonce_placeholders(body, never);
  ASSERT_TRUE(nonces.ok());
  EXPECT_TRUE(nonces->script.empty() && nonces->style.empty());
  EXPECT_EQ(body, bytes("<p>__KESTU_SCRIPT_NONCE</p>"));
}

TEST(NoncePlaceholders, NoRandomNumbersIsAnError) {
  const NonceSource broken = []() -> Result<std::string> { return fail("no entropy"); };
  auto body = bytes("__KESTU_SCRIPT_NONCE__");
  const auto nonces = fill_nonce_placeholders(body, broken);
  // The source's error has to come through unchanged, and no nonces may be handed out in place of
  // random ones.
  ASSERT_FALSE(nonces.ok());
  EXPECT_EQ(nonces.error(), "no entropy");
}

TEST(RandomNonce, FreshDecimalNumbers) {
  const auto a = random_nonce();
  const auto b = random_nonce();
  ASSERT_TRUE(a.ok() && b.ok());
  // Two equal draws would mean the values can repeat from page to page, which would defeat a
  // nonce.
  EXPECT_NE(*a, *b);
  for (const auto& value : {*a, *b}) {
    EXPECT_FALSE(value.empty());
    EXPECT_LE(value.size(), 39u);  // 2^128 has 39 digits
    // Digits alone can stand inside 'nonce-…' and an HTML attribute without any escaping.
    EXPECT_TRUE(std::all_of(value.begin(), value.end(), [](char c) {
      return c >= '0' && c <= '9';
    })) << value;
  }
}

}  // namespace
}  // namespace kestu::shell
