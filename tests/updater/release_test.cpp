/*
 * Exercises the updater's pure text steps without network or files: reading the settings section,
 * filling endpoint placeholders, parsing a release document and matching a version in a trusted
 * comment. Parsers hand back a result that holds either a value or an error text, so the tests
 * look at ok() before they read either side. The steps follow the order of an update: settings
 * give endpoints, a filled endpoint gives a document, and the document's version must be named by
 * the signature's comment. The tests share the two constants below and no changing state.
 */
#include "shell/facilities/updater/release.h"

#include <gtest/gtest.h>

#include "shell/facilities/updater/endpoint.h"
#include "shell/facilities/updater/release_signature.h"
#include "shell/facilities/updater/settings.h"

namespace kestu::shell::updater {
namespace {

constexpr const char* kKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgN0VDQUI3NzdFQTUzRkZCQgpSV1M3LzFQcWQ3ZktmdX"
    "k5WUNmLzdTOUVYeEhwOURORDl3NEVHTFhxeWM4WmZYMXlTT3g3SHgwZgo=";
// The template doubles as a valid setting and as input for the filling test, so a change here must
// be repeated in the filled address expected there.
constexpr const char* kEndpoint =
    "https://api.example/v1/atualizacoes/webview/desktop/{{target}}/{{arch}}/{{current_version}}";

TEST(UpdaterSettings, ValidSectionParses) {
  auto settings = parse_settings({{"endpoints", {kEndpoint}}, {"pubkey", kKey}});
  ASSERT_TRUE(settings.ok()) << settings.error();
  // The endpoint comes back with its placeholders still in place; parsing does not fill them.
  EXPECT_EQ(settings->endpoints, std::vector<std::string>{kEndpoint});
}

// Rows differ from a valid section in one point, so a refusal can be traced to that point. The
// reason is matched as a part of the error text, which leaves the rest of the wording free to
// change.
TEST(UpdaterSettings, InvalidSectionsAreRefusedWithAReason) {
  struct Case {
    const char* what;
    Json settings;
    const char* reason;
  } cases[] = {
      {"missing", nullptr, "no \"updater\" settings"},
      {"not an object", Json::array({kEndpoint}), "not an object"},
      {"no endpoints", {{"pubkey", kKey}}, "\"endpoints\""},
      {"endpoints empty", {{"endpoints", Json::array()}, {"pubkey", kKey}}, "\"endpoints\""},
      {"endpoints a text", {{"endpoints", kEndpoint}, {"pubkey", kKey}}, "\"endpoints\""},
      {"endpoint a number", {{"endpoints", {1}}, {"pubkey", kKey}}, "\"endpoints\""},
      {"http endpoint", {{"endpoints", {"http://api.example/x"}}, {"pubkey", kKey}}, "https"},
      {"one of two http",
       {{"endpoints", {kEndpoint, "http://api.example/x"}}, {"pubkey", kKey}},
       "https"},
      {"not a URL", {{"endpoints", {"api.example/x"}}, {"pubkey", kKey}}, "not a URL"},
      {"no pubkey", {{"endpoints", {kEndpoint}}}, "\"pubkey\""},
      {"pubkey a number", {{"endpoints", {kEndpoint}}, {"pubkey", 7}}, "\"pubkey\""},
      {"pubkey not base64", {{"endpoints", {kEndpoint}}, {"pubkey", "RWS7/1Pq!"}}, "\"pubkey\""},
      {"pubkey the bare key line",
       {{"endpoints", {kEndpoint}},
        {"pubkey", "RWS7/1Pqd7fKfuy9YCf/7S9EXxHp9DND9w4EGLXqyc8ZfX1ySOx7Hx0f"}},
       "\"pubkey\""},
  };
  for (const auto& c : cases) {
    auto settings = parse_settings(c.settings);
    // Stops at the first accepted row, because a parsed section has no reason to compare.
    ASSERT_FALSE(settings.ok()) << c.what;
    EXPECT_NE(settings.error().find(c.reason), std::string::npos)
        << c.what << ": " << settings.error();
  }
}

TEST(Endpoint, PlaceholdersAreFilledOnce) {
  EndpointValues values{"linux", "x86_64", "0.2.0", "executable"};
  EXPECT_EQ(fill_placeholders(kEndpoint, values),
            "https://api.example/v1/atualizacoes/webview/desktop/linux/x86_64/0.2.0");
  // Repeated and adjacent placeholders are both filled, giving linuxlinux, while the unknown
  // {{other}} stays as written instead of failing or vanishing.
  EXPECT_EQ(fill_placeholders("https://a/{{bundle_type}}/{{target}}{{target}}/{{other}}", values),
            "https://a/executable/linuxlinux/{{other}}");
  // A value that looks like a placeholder is not filled again.
  EndpointValues tricky{"{{arch}}", "x86_64", "0.2.0", "executable"};
  EXPECT_EQ(fill_placeholders("{{target}}", tricky), "{{arch}}");
  // The key joins target and architecture with a hyphen. The expected text is fixed, so this holds
  // on a Linux x86_64 build.
  EXPECT_EQ(platform_key(build_endpoint_values("0.2.0")), "linux-x86_64");
}

TEST(ReleaseDocument, DirectAndPlatformFormsParse) {
  auto direct = parse_release(
      R"({"version":"0.3.0","notes":"n","pub_date":"2025-01-31T12:00:00Z","url":"https://d/k","signature":"c2ln"})",
      "linux-x86_64");
  ASSERT_TRUE(direct.ok()) << direct.error();
  EXPECT_EQ(direct->version_text, "0.3.0");
  EXPECT_EQ(direct->notes, "n");
  EXPECT_EQ(direct->pub_date, "2025-01-31T12:00:00Z");
  EXPECT_EQ(direct->url, "https://d/k");

  auto platforms = parse_release(
      R"({"version":"1.0.0-rc.1","platforms":{"windows-x86_64":{"url":"https://d/w","signature":"w"},
          "linux-x86_64":{"url":"https://d/l","signature":"l"}}})",
      "linux-x86_64");
  ASSERT_TRUE(platforms.ok()) << platforms.error();
  EXPECT_EQ(platforms->url, "https://d/l");
  EXPECT_EQ(platforms->signature, "l");
  // Missing notes are allowed and stay unset.
  EXPECT_FALSE(platforms->notes);
}

// A document needs a version without a leading v, plus an https url and a signature, either at the
// top or under the asked platform. An optional field of the wrong type, such as notes as 5, also
// refuses the whole document.
TEST(ReleaseDocument, BadDocumentsAreRefused) {
  const char* cases[] = {
      "",
      "not json",
      R"(["0.3.0"])",
      R"({"url":"https://d/k","signature":"s"})",
      R"({"version":"v0.3.0","url":"https://d/k","signature":"s"})",
      R"({"version":3,"url":"https://d/k","signature":"s"})",
      R"({"version":"0.3.0","url":"https://d/k"})",
      R"({"version":"0.3.0","signature":"s"})",
      R"({"version":"0.3.0","url":"http://d/k","signature":"s"})",
      R"({"version":"0.3.0","url":"https://d/k","signature":"s","notes":5})",
      R"({"version":"0.3.0"})",
      R"({"version":"0.3.0","platforms":{"windows-x86_64":{"url":"https://d/w","signature":"w"}}})",
      R"({"version":"0.3.0","platforms":{"linux-x86_64":"https://d/l"}})",
      R"({"version":"0.3.0","platforms":{"linux-x86_64":{"url":"ftp://d/l","signature":"l"}}})",
  };
  for (const char* body : cases) EXPECT_FALSE(parse_release(body, "linux-x86_64").ok()) << body;
}

TEST(ReleaseSignature, TrustedCommentMustNameTheVersion) {
  EXPECT_TRUE(names_version("version:0.3.0", "0.3.0"));
  EXPECT_TRUE(names_version("timestamp:1700000000\tfile:kestu version:0.3.0 hashed", "0.3.0"));
  EXPECT_FALSE(names_version("version:0.3.0.1", "0.3.0"));
  EXPECT_FALSE(names_version("version:0.3", "0.3.0"));
  EXPECT_FALSE(names_version("oldversion:0.3.0", "0.3.0"));
  EXPECT_FALSE(names_version("version: 0.3.0", "0.3.0"));
  EXPECT_FALSE(names_version("version:0.2.0", "0.3.0"));
  EXPECT_FALSE(names_version("", "0.3.0"));
}

}  // namespace
}  // namespace kestu::shell::updater
