/*
 * Runs serve_asset against a fixture table and compares status, resolved key, headers and body
 * with expected values written out by hand. The table tests hold the fallback order and the
 * content types; the policy tests compare the whole header text, so a hash that is missing,
 * doubled or moved fails them. Expected hashes belong to the fixture's exact script bytes and must
 * change together with them. Tests share only the constants at the top, since each builds its own
 * table, and DamagedTable swaps in hand-made records to reach the error paths.
 */
#include "shell/scheme/serve_asset.h"

#include <gtest/gtest.h>

#include <regex>

#include "assets/asset_table.h"
#include "fixture_table.h"

namespace kestu::shell {
namespace {

using assets::AssetTable;
using assets::fixture_asset_data;
using assets::testing::fixture_file;
using assets::testing::text;

// script-src stands last on purpose of the comparisons below: what is added to that directive then
// lands at the end of the whole text, so expected headers can be built by appending. Moving a
// directive breaks those strings.
constexpr std::string_view kPolicy =
    "default-src 'self'; style-src 'self' 'unsafe-inline'; script-src 'self' 'wasm-unsafe-eval'";

// The fixture's two script files, then the inline scripts of /index.html.
constexpr std::string_view kSharedHashes =
    "'sha256-RLq3mHiS66gVm58q0Wh9UBxE2dxJUwZ1od8mvz2bJB8=' "
    "'sha256-Rwf4C/ccSHSanyuc8NdRsG0q35ebyv3ehegoIANGqeg='";
// Expected for "/" only. "/about" must carry the shared hashes without these, which shows that
// inline hashes are looked up per page.
constexpr std::string_view kIndexInlineHashes =
    "'sha256-NCjDJ3Y4iAZe+UCDyPXYteY3F+MrEFbCKC6DFx5ot4w=' "
    "'sha256-liy6KK6u1q4Y1fYxtUqmSXKmquuQij1WHPQD7/2U4WM='";

// Returns a pointer into the response's own headers, so keep the response alive while reading the
// value. Null means the header was not sent; the name is compared case-sensitively.
const std::string* policy_header(const AssetResponse& response) {
  for (const auto& [name, value] : response.headers) {
    if (name == "Content-Security-Policy") return &value;
  }
  return nullptr;
}

// The order decides which file wins: the exact key, then a page of that name, then a directory's
// index, and the start page last.
TEST(FallbackKeys, InOrder) {
  EXPECT_EQ(fallback_keys("/settings"),
            (std::vector<std::string>{"/settings", "/settings.html", "/settings/index.html",
                                      "/index.html"}));
}

// The key that answered may differ from the path asked for, and the content type belongs to the
// key: "/missing.js" ends at "/index.html" and is served as text/html.
struct Case {
  std::string_view path;
  std::string_view resolved;
  std::string_view content_type;
};

// "/Index.html" reaches the start page as the last fallback, not by folding case. "/about" and
// "/docs" show the second and third candidates winning.
constexpr Case kCases[] = {
    {"/", "/index.html", "text/html"},
    {"", "/index.html", "text/html"},
    {"/index.html", "/index.html", "text/html"},
    {"/about", "/about.html", "text/html"},
    {"/docs", "/docs/index.html", "text/html"},
    {"/docs/", "/docs/index.html", "text/html"},
    {"/settings", "/index.html", "text/html"},
    {"/Index.html", "/index.html", "text/html"},
    {"/app.js", "/app.js", "text/javascript"},
    {"/app.js/", "/app.js", "text/javascript"},
    {"/%61pp.js", "/app.js", "text/javascript"},
    {"/lib\\util.js", "/lib/util.js", "text/javascript"},
    {"/style.css", "/style.css", "text/css"},
    {"/logo.png", "/logo.png", "image/png"},
    {"/data/config.json", "/data/config.json", "application/json"},
    {"/noise.bin", "/noise.bin", "application/octet-stream"},
    {"/missing.js", "/index.html", "text/html"},
};

TEST(ServeAsset, FallbacksAndHeaders) {
  const AssetTable table(fixture_asset_data());
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.path));
    const auto response = serve_asset(table, kPolicy, c.path);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.resolved_key, c.resolved);
    EXPECT_EQ(response.content_type, c.content_type);
    // Pages without nonce placeholders must go out exactly as the table reads them.
    EXPECT_EQ(response.body, table.read_asset(c.resolved));
    // Must stop here when the list is empty, because the next check indexes its first element.
    ASSERT_FALSE(response.headers.empty());
    EXPECT_EQ(response.headers[0],
              (std::pair<std::string, std::string>{"Content-Type", std::string(c.content_type)}));
    // Only pages carry the policy.
    EXPECT_EQ(policy_header(response) != nullptr, c.resolved.ends_with(".html"));
    EXPECT_EQ(response.headers.size(), c.resolved.ends_with(".html") ? 2u : 1u);
  }
}

TEST(ServeAsset, PagePolicyHoldsEveryHashOnceAtTheEndOfScriptSrc) {
  const AssetTable table(fixture_asset_data());
  const auto page = serve_asset(table, kPolicy, "/");
  ASSERT_NE(policy_header(page), nullptr);
  // Shared hashes come first, then the page's own. Comparing the full text also proves that the
  // other directives are left as configured.
  EXPECT_EQ(*policy_header(page),
            "default-src 'self'; style-src 'self' 'unsafe-inline'; "
            "script-src 'self' 'wasm-unsafe-eval' " +
                std::string(kSharedHashes) + " " + std::string(kIndexInlineHashes));

  const auto about = serve_asset(table, kPolicy, "/about");
  ASSERT_NE(policy_header(about), nullptr);
  EXPECT_EQ(*policy_header(about),
            "default-src 'self'; style-src 'self' 'unsafe-inline'; "
            "script-src 'self' 'wasm-unsafe-eval' " +
                std::string(kSharedHashes));
}

TEST(ServeAsset, NoncePlaceholdersAreFilledAndListed) {
  const AssetTable table(fixture_asset_data());
  const auto first = serve_asset(table, kPolicy, "/nonce.html");
  const auto second = serve_asset(table, kPolicy, "/nonce.html");
  ASSERT_EQ(first.status, 200);
  const std::string body = text(first.body);
  EXPECT_EQ(body.find("__KESTU_"), std::string::npos);

  std::vector<std::string> values;
  // Accepts digits only, so a nonce in another form, or an unfilled placeholder, leaves the list
  // short and trips the size check before the list is indexed.
  const std::regex nonce_attribute("nonce=\"([0-9]+)\"");
  for (std::sregex_iterator it(body.begin(), body.end(), nonce_attribute), end; it != end; ++it) {
    values.push_back((*it)[1]);
  }
  ASSERT_EQ(values.size(), 3u);  // style first in the page, then two scripts
  EXPECT_NE(values[1], values[2]);
  // Compares whole bodies, so one differing nonce is enough to pass; it does not show that all
  // three changed.
  EXPECT_NE(text(second.body), body);  // fresh on every response

  ASSERT_NE(policy_header(first), nullptr);
  // The expected header is built from nonces read out of the body, so page and policy have to
  // agree. The style nonce goes to style-src, the script nonces to script-src after the hashes.
  EXPECT_EQ(*policy_header(first), "default-src 'self'; style-src 'self' 'unsafe-inline' 'nonce-" +
                                       values[0] + "'; script-src 'self' 'wasm-unsafe-eval' " +
                                       std::string(kSharedHashes) +
                                       " 'sha256-HR7iaask9daLMRRskMI++QeJtjWDOjyPA6lGzYGzKW4='"
                                       " 'sha256-iMrPAWirDC2X0OhZzLsM2MRIWSmepJGI4r7D8ZlwBOw='"
                                       " 'nonce-" +
                                       values[1] + "' 'nonce-" + values[2] + "'");
}

TEST(ServeAsset, EmptyPolicySendsNoHeader) {
  const AssetTable table(fixture_asset_data());
  EXPECT_EQ(policy_header(serve_asset(table, "", "/")), nullptr);
}

TEST(ServeAsset, BrokenNonceSourceIsAServerError) {
  const AssetTable table(fixture_asset_data());
  // Passed in place of the default source. Its error text becomes the response body, and no page
  // or policy is sent along with it.
  const NonceSource broken = []() -> Result<std::string> { return fail("no entropy"); };
  const auto response = serve_asset(table, kPolicy, "/nonce.html", broken);
  EXPECT_EQ(response.status, 500);
  EXPECT_EQ(text(response.body), "no entropy");
  EXPECT_EQ(policy_header(response), nullptr);
}

class DamagedTable : public ::testing::Test {
 protected:
  // Copies the stored bytes of the start page, not its decoded text, because the tests put them
  // into records of their own.
  void SetUp() override {
    const AssetTable fixture(fixture_asset_data());
    for (const auto& asset : fixture.list_assets()) {
      if (asset.key == "/index.html") good_index_.assign(asset.bytes.begin(), asset.bytes.end());
    }
    ASSERT_FALSE(good_index_.empty());
  }

  // The records pass sizeof minus one to drop the closing zero: the array takes 31 bytes, the text
  // 30.
  static constexpr unsigned char kGarbage[] = "definitely not a brotli stream";
  std::vector<std::uint8_t> good_index_;
};

// The key exists but its bytes do not decode, which must count as a miss and let the search go on
// to the start page.
TEST_F(DamagedTable, UnreadablePageFallsBackToTheStartPage) {
  const assets::AssetRecord records[] = {
      {"/index.html", good_index_.data(), good_index_.size()},
      {"/page.html", kGarbage, sizeof kGarbage - 1},
  };
  const AssetTable table(assets::AssetData{records, {}, {}});
  const auto response = serve_asset(table, kPolicy, "/page.html");
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.resolved_key, "/index.html");
  EXPECT_EQ(response.body, table.read_asset("/index.html"));
  // A table without hashes leaves the policy as configured.
  ASSERT_NE(policy_header(response), nullptr);
  EXPECT_EQ(*policy_header(response), kPolicy);
}

TEST_F(DamagedTable, NothingReadableIsStatus500WithTheError) {
  const assets::AssetRecord records[] = {{"/index.html", kGarbage, sizeof kGarbage - 1}};
  const AssetTable table(assets::AssetData{records, {}, {}});
  const auto response = serve_asset(table, kPolicy, "/settings");
  EXPECT_EQ(response.status, 500);
  // The error names the path that was asked for, although the table does hold an unreadable
  // "/index.html".
  EXPECT_EQ(text(response.body), "asset not found: /settings");
  EXPECT_EQ(response.headers, (std::vector<std::pair<std::string, std::string>>{
                                  {"Content-Type", "text/plain; charset=utf-8"}}));
  EXPECT_TRUE(response.resolved_key.empty());
}

}  // namespace
}  // namespace kestu::shell
