#include "shell/scheme/request_path.h"

#include <gtest/gtest.h>

namespace kestu::shell {
namespace {

struct Case {
  std::string_view path;
  std::string_view key;
};

constexpr Case kCases[] = {
    {"", "/index.html"},
    {"/", "/index.html"},
    {"//", "/index.html"},
    {"%2F", "/index.html"},
    {"/index.html", "/index.html"},
    {"/Index.html", "/Index.html"},  // keys are case-sensitive
    {"/settings", "/settings"},
    {"/assets/app.js/", "/assets/app.js"},  // one trailing "/" dropped...
    {"/dir//", "/dir"},                     // ...the next one is an empty segment
    {"/assets//app.js", "/assets/app.js"},
    {"/assets\\app.js", "/assets/app.js"},
    {"\\assets\\\\app.js\\", "/assets/app.js"},
    {"assets/app.js", "/assets/app.js"},
    {"/%61ssets/%61pp.js", "/assets/app.js"},
    {"/a%2Fb", "/a/b"},  // decoding comes before splitting
    {"/a%5Cb", "/a/b"},
    {"/a%20b", "/a b"},
    {"/caf%C3%A9", "/caf\xC3\xA9"},
    {"/caf\xC3\xA9", "/caf\xC3\xA9"},
    {"/%FF.js", "/\xEF\xBF\xBD.js"},
    {"/%zz/%4", "/%zz/%4"},  // not an escape: kept as written
    {"/%", "/%"},
    {"\\", "/"},  // only separators: no segment at all
};

TEST(RequestPathToKey, Table) {
  for (const auto& c : kCases) {
    EXPECT_EQ(request_path_to_key(c.path), c.key) << "path: " << c.path;
  }
}

constexpr std::string_view kFffd = "\xEF\xBF\xBD";

TEST(PercentDecodeUtf8, IllFormedSequencesBecomeReplacementCharacters) {
  const std::string f(kFffd);
  const std::pair<std::string_view, std::string> cases[] = {
      {"%F0%9F%98%80", "\xF0\x9F\x98\x80"},  // well-formed, four bytes
      {"%E2%82", f},                         // cut short: one replacement
      {"%E2%82x", f + "x"},                  // the next byte is read again
      {"%C0%AF", f + f},                     // overlong lead byte, lone continuation
      {"%ED%A0%80", f + f + f},              // a surrogate is not UTF-8
      {"%F4%90%80%80", f + f + f + f},       // above U+10FFFF
      {"%80abc", f + "abc"},
      {"%E2%82%AC%", "\xE2\x82\xAC%"},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(percent_decode_utf8(input), expected) << input;
  }
}

}  // namespace
}  // namespace kestu::shell
