// Parser and serializer tables, grouped by the URL Standard's sections.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "test_support.h"
#include "url/url.h"

namespace kestu::url {
namespace {

using testing::Case;
using testing::href_of;

constexpr std::nullopt_t kNoBase = std::nullopt;
constexpr std::nullopt_t kFailure = std::nullopt;

void expect_table(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c));
    EXPECT_EQ(href_of(c.input, c.base), c.href);
  }
}

// The Example box of "URL parsing", row by row.
TEST(UrlParsing, ExamplesOfTheStandard) {
  expect_table({
      {"https:example.org", kNoBase, "https://example.org/"},
      {"https://////example.com///", kNoBase, "https://example.com///"},
      {"https://example.com/././foo", kNoBase, "https://example.com/foo"},
      {"hello:world", "https://example.com/", "hello:world"},
      {"https:example.org", "https://example.com/", "https://example.com/example.org"},
      {"\\example\\..\\demo/.\\", "https://example.com/", "https://example.com/demo/"},
      {"example", "https://example.com/demo", "https://example.com/example"},
      {"file:///C|/demo", kNoBase, "file:///C:/demo"},
      {"..", "file:///C:/demo", "file:///C:/"},
      {"file://loc%61lhost/", kNoBase, "file:///"},
      {"https://user:password@example.org/", kNoBase, "https://user:password@example.org/"},
      {"https://example.org/foo bar", kNoBase, "https://example.org/foo%20bar"},
      {"https://EXAMPLE.com/../x", kNoBase, "https://example.com/x"},
      {"https://ex ample.org/", kNoBase, kFailure},
      {"example", kNoBase, kFailure},
      {"https://example.com:demo", kNoBase, kFailure},
      {"http://[www.example.com]/", kNoBase, kFailure},
      {"https://example.org//", kNoBase, "https://example.org//"},
      {"https://example.com/[]?[]#[]", kNoBase, "https://example.com/[]?[]#[]"},
      {"https://example/%?%#%", kNoBase, "https://example/%?%#%"},
      {"https://example/%25?%25#%25", kNoBase, "https://example/%25?%25#%25"},
  });
}

TEST(UrlParsing, InputIsTrimmedAndTabsAndNewlinesRemoved) {
  expect_table({
      {" \t\x01https://example.org/ \x1f", kNoBase, "https://example.org/"},
      {"ht\ttp://exa\nmple.org/p\rath", kNoBase, "http://example.org/path"},
      {"  ", "https://example.org/a", "https://example.org/a"},
      {"", kNoBase, kFailure},
  });
}

// Scheme state: schemes are ASCII-lowercased; anything else means "no scheme".
TEST(UrlParsing, SchemeState) {
  expect_table({
      {"HTTP://example.org", kNoBase, "http://example.org/"},
      {"a+b-c.d:rest", kNoBase, "a+b-c.d:rest"},
      {"1http://example.org", kNoBase, kFailure},
      {"ht%74p://example.org", kNoBase, kFailure},
      {"ht%74p:x", "https://example.org/dir/", "https://example.org/dir/ht%74p:x"},
  });
}

// Special schemes always get an authority; slashes and backslashes mix.
TEST(UrlParsing, SpecialAuthoritySlashes) {
  expect_table({
      {"http:example.org", kNoBase, "http://example.org/"},
      {"http:\\\\example.org\\a\\b", kNoBase, "http://example.org/a/b"},
      {"ws:/example.org", kNoBase, "ws://example.org/"},
      {"http://", kNoBase, kFailure},
      {"http:///", kNoBase, kFailure},
      {"http:/\\/\\example.org", kNoBase, "http://example.org/"},
  });
}

TEST(UrlParsing, CredentialsAreSplitAtTheLastAtSign) {
  expect_table({
      {"http://user@example.org", kNoBase, "http://user@example.org/"},
      {"http://:pass@example.org", kNoBase, "http://:pass@example.org/"},
      {"http://:@example.org", kNoBase, "http://example.org/"},
      {"http://a@b@example.org", kNoBase, "http://a%40b@example.org/"},
      {"http://a:b:c@example.org", kNoBase, "http://a:b%3Ac@example.org/"},
      {"http://u s:p/w;@example.org", kNoBase, kFailure},  // '/' ends the authority first
      {"http://u s:p;@example.org", kNoBase, "http://u%20s:p%3B@example.org/"},
      {"http://user@", kNoBase, kFailure},
      {"http://user@/path", kNoBase, kFailure},
      {"sc://user@", kNoBase, kFailure},
  });
}

TEST(UrlParsing, PortsAndDefaultPorts) {
  expect_table({
      {"http://example.org:80/", kNoBase, "http://example.org/"},
      {"http://example.org:0080/", kNoBase, "http://example.org/"},
      {"https://example.org:443", kNoBase, "https://example.org/"},
      {"https://example.org:80", kNoBase, "https://example.org:80/"},
      {"ws://example.org:80", kNoBase, "ws://example.org/"},
      {"wss://example.org:443", kNoBase, "wss://example.org/"},
      {"ftp://example.org:21", kNoBase, "ftp://example.org/"},
      {"sc://example.org:80", kNoBase, "sc://example.org:80"},
      {"http://example.org:", kNoBase, "http://example.org/"},
      {"http://example.org:65535", kNoBase, "http://example.org:65535/"},
      {"http://example.org:65536", kNoBase, kFailure},
      {"http://example.org:000000000000000000080", kNoBase, "http://example.org/"},
      {"http://example.org:99999999999999999999", kNoBase, kFailure},
      {"http://example.org:8a", kNoBase, kFailure},
      {"http://example.org:-1", kNoBase, kFailure},
      {"http://:80/", kNoBase, kFailure},
      {"file://example.org:80/", kNoBase, kFailure},
  });
  auto u = parse("http://example.org:8080/x");
  ASSERT_TRUE(u.ok());
  EXPECT_EQ(u->port(), "8080");
  EXPECT_EQ(u->host(), "example.org:8080");
  EXPECT_EQ(u->hostname(), "example.org");
}

// Path state: single-dot and double-dot segments, their %2e spellings.
TEST(UrlParsing, PathSegments) {
  expect_table({
      {"http://h/a/./b", kNoBase, "http://h/a/b"},
      {"http://h/a/../b", kNoBase, "http://h/b"},
      {"http://h/a/..", kNoBase, "http://h/"},
      {"http://h/a/.", kNoBase, "http://h/a/"},
      {"http://h/a/%2e/b", kNoBase, "http://h/a/b"},
      {"http://h/a/%2E%2e/b", kNoBase, "http://h/b"},
      {"http://h/a/.%2e/b", kNoBase, "http://h/b"},
      {"http://h/a/%2e./b", kNoBase, "http://h/b"},
      {"http://h/../../..", kNoBase, "http://h/"},
      {"http://h/a/...", kNoBase, "http://h/a/..."},
      {"http://h/a/%2e%2", kNoBase, "http://h/a/%2e%2"},
      {"http://h/a/..?q", kNoBase, "http://h/?q"},
      {"http://h/a/.#f", kNoBase, "http://h/a/#f"},
      {"sc://h/a/../b", kNoBase, "sc://h/b"},
      {"sc://h/a\\..\\b", kNoBase, "sc://h/a\\..\\b"},
      {"http://h/ \"<>`{}^|", kNoBase, "http://h/%20%22%3C%3E%60%7B%7D%5E|"},
      {"http://h/é", kNoBase, "http://h/%C3%A9"},
  });
}

// A URL without a host whose path starts with an empty segment gets "/." so
// that its serialisation does not read as having a host.
TEST(UrlSerializing, PathThatLooksLikeAnAuthority) {
  expect_table({
      {"web+demo:/.//not-a-host/", kNoBase, "web+demo:/.//not-a-host/"},
      {"web+demo:/..//not-a-host/", kNoBase, "web+demo:/.//not-a-host/"},
      {"web+demo:/a/..//not-a-host/", kNoBase, "web+demo:/.//not-a-host/"},
  });
  auto u = parse("web+demo:/.//not-a-host/");
  ASSERT_TRUE(u.ok());
  EXPECT_EQ(u->pathname(), "//not-a-host/");
  EXPECT_FALSE(u->has_host());
}

TEST(UrlParsing, OpaquePaths) {
  expect_table({
      {"mailto:someone@example.org", kNoBase, "mailto:someone@example.org"},
      {"data:text/plain,a b", kNoBase, "data:text/plain,a b"},
      {"sc:\x01\x7f\xc3\xa9", kNoBase, "sc:%01%7F%C3%A9"},
      {"javascript:alert(1)", kNoBase, "javascript:alert(1)"},
      {"sc:a b ?q", kNoBase, "sc:a b%20?q"},
      {"sc:a  #f", kNoBase, "sc:a %20#f"},
      {"sc:a?b c#d e", kNoBase, "sc:a?b%20c#d%20e"},
      // Only a fragment can be added to a URL with an opaque path.
      {"#frag", "sc:opaque?q", "sc:opaque?q#frag"},
      {"other", "sc:opaque", kFailure},
      {"?q", "sc:opaque", kFailure},
  });
  auto u = parse("mailto:a@b");
  ASSERT_TRUE(u.ok());
  EXPECT_TRUE(u->has_opaque_path());
  EXPECT_EQ(u->pathname(), "a@b");
  EXPECT_EQ(u->host(), "");
}

TEST(UrlParsing, NonSpecialAuthorities) {
  expect_table({
      {"sc://", kNoBase, "sc://"},
      {"sc:///", kNoBase, "sc:///"},
      {"sc://h", kNoBase, "sc://h"},
      {"sc://H%41/p", kNoBase, "sc://H%41/p"},
      {"sc://ñ", kNoBase, "sc://%C3%B1"},
      {"sc://a b/", kNoBase, kFailure},
      {"sc://a<b", kNoBase, kFailure},
      {"sc://a^b", kNoBase, kFailure},
      {"sc://a|b", kNoBase, kFailure},
      {"sc://[::1]:8/", kNoBase, "sc://[::1]:8/"},
      {"sc://1.2.3/", kNoBase, "sc://1.2.3/"},
      {"sc:/path", kNoBase, "sc:/path"},
      {"sc://?q", kNoBase, "sc://?q"},
      {"sc://#f", kNoBase, "sc://#f"},
  });
}

// Query state: the special-query set also encodes "'".
TEST(UrlParsing, QueryAndFragmentEncoding) {
  expect_table({
      {"http://h/?a b\"#<>'", kNoBase, "http://h/?a%20b%22#%3C%3E'"},
      {"http://h/?'<>`", kNoBase, "http://h/?%27%3C%3E`"},
      {"sc://h/?'<>`", kNoBase, "sc://h/?'%3C%3E`"},
      {"http://h/?é#é", kNoBase, "http://h/?%C3%A9#%C3%A9"},
      {"http://h/#a b\"<>`#", kNoBase, "http://h/#a%20b%22%3C%3E%60#"},
      {"http://h/?", kNoBase, "http://h/?"},
      {"http://h/#", kNoBase, "http://h/#"},
  });
  auto u = parse("http://h/?#");
  ASSERT_TRUE(u.ok());
  EXPECT_EQ(u->search(), "");
  EXPECT_EQ(u->hash(), "");
  EXPECT_EQ(u->query(), std::optional<std::string_view>(""));
  EXPECT_EQ(u->fragment(), std::optional<std::string_view>(""));
}

TEST(UrlParsing, RelativeResolution) {
  const std::string base = "http://a/b/c/d;p?q";
  expect_table({
      {"g:h", base, "g:h"},
      {"g", base, "http://a/b/c/g"},
      {"./g", base, "http://a/b/c/g"},
      {"g/", base, "http://a/b/c/g/"},
      {"/g", base, "http://a/g"},
      {"//g", base, "http://g/"},
      {"?y", base, "http://a/b/c/d;p?y"},
      {"g?y", base, "http://a/b/c/g?y"},
      {"#s", base, "http://a/b/c/d;p?q#s"},
      {"g#s", base, "http://a/b/c/g#s"},
      {";x", base, "http://a/b/c/;x"},
      {"", base, "http://a/b/c/d;p?q"},
      {".", base, "http://a/b/c/"},
      {"..", base, "http://a/b/"},
      {"../g", base, "http://a/b/g"},
      {"../../../g", base, "http://a/g"},
      {"\\\\g\\x", base, "http://g/x"},
      {"http:g", base, "http://a/b/c/g"},
      {"https:g", base, "https://g/"},
      {"sc:g", base, "sc:g"},
      {"//user@h:81", base, "http://user@h:81/"},
      {"x", "sc://h/a/b", "sc://h/a/x"},
      {"//x/y", "sc://h/a/b", "sc://x/y"},
      {"/x", "sc://u:p@h:9/a", "sc://u:p@h:9/x"},
  });
}

// File state and its Windows drive letter quirks.
TEST(UrlParsing, FileUrls) {
  expect_table({
      {"file:///etc/hosts", kNoBase, "file:///etc/hosts"},
      {"file:/etc", kNoBase, "file:///etc"},
      {"file:etc", kNoBase, "file:///etc"},
      {"file:", kNoBase, "file:///"},
      {"file://host/share", kNoBase, "file://host/share"},
      {"file://HOST/share", kNoBase, "file://host/share"},
      {"file://localhost/etc", kNoBase, "file:///etc"},
      {"file://LOCALHOST/etc", kNoBase, "file:///etc"},
      {"file:\\\\host\\share\\x", kNoBase, "file://host/share/x"},
      {"file://[::1]/x", kNoBase, "file://[::1]/x"},
      {"file://1.2.3.4/x", kNoBase, "file://1.2.3.4/x"},
      {"file://0x7f.1/x", kNoBase, "file://127.0.0.1/x"},
      {"file://a b/", kNoBase, kFailure},
      {"file://user@host/", kNoBase, kFailure},
      {"file:///C:/a/../..", kNoBase, "file:///C:/"},
      {"file:///C|/a", kNoBase, "file:///C:/a"},
      {"file://C|/a", kNoBase, "file:///C:/a"},
      {"file://C:", kNoBase, "file:///C:"},
      {"file:C|", kNoBase, "file:///C:"},
      {"file:/C|/", kNoBase, "file:///C:/"},
      {"file://host/C|/a", kNoBase, "file://host/C:/a"},
      {"file:///a/C|/b", kNoBase, "file:///a/C|/b"},
      {"file:///C:x/", kNoBase, "file:///C:x/"},
      {"file:///?q#f", kNoBase, "file:///?q#f"},
      {"file://h/%2e%2E/x", kNoBase, "file://h/x"},
  });
}

TEST(UrlParsing, FileUrlsAgainstFileBase) {
  expect_table({
      {"x", "file:///C:/dir/file", "file:///C:/dir/x"},
      {"/x", "file:///C:/dir/file", "file:///C:/x"},
      {"//h/x", "file:///C:/dir/file", "file://h/x"},
      {"D|/x", "file:///C:/dir/file", "file:///D:/x"},
      {"/D:/x", "file:///C:/dir/file", "file:///D:/x"},
      {"../../../..", "file:///C:/dir/file", "file:///C:/"},
      {"?q", "file://h/p?old#f", "file://h/p?q"},
      {"#f", "file://h/p?old", "file://h/p?old#f"},
      {"", "file://h/p?old#f", "file://h/p?old"},
      {"x", "file://h/a/b", "file://h/a/x"},
      {"/x", "file://h/a/b", "file://h/x"},
      {"file:x", "file://h/a/b", "file://h/a/x"},
      {"x", "http://h/a", "http://h/x"},
      {"file:x", "http://h/a", "file:///x"},
  });
}

// Deep links reach the host through the parser and are queued as its serialisation.
TEST(DeepLinks, SerialisationOfIntakeLinks) {
  expect_table({
      {"kestuapp://", kNoBase, "kestuapp://"},
      {"kestuapp://invite/AbC123", kNoBase, "kestuapp://invite/AbC123"},
      {"KESTUAPP://invite/x", kNoBase, "kestuapp://invite/x"},
      {"https://kestu.net/C/AbC123", kNoBase, "https://kestu.net/C/AbC123"},
      {"https://kestu.net/c/AbC123", kNoBase, "https://kestu.net/c/AbC123"},
      {"https://KESTU.NET/c/x", kNoBase, "https://kestu.net/c/x"},
      {"HTTPS://Kestu.Net:443/c/x", kNoBase, "https://kestu.net/c/x"},
      {"http://kestu.net/c/x", kNoBase, "http://kestu.net/c/x"},
      {"https://kestu.net/c", kNoBase, "https://kestu.net/c"},
      // kestuapp is not a special scheme: its host is opaque and keeps its letter case.
      {"kestuapp://INVITE/x", kNoBase, "kestuapp://INVITE/x"},
      {"kestuapp:", kNoBase, "kestuapp:"},
      {"/c/x", kNoBase, kFailure},
      {"kestuapp://a b/", kNoBase, kFailure},
  });
  // Links that differ only in the letter case of their path stay distinct.
  EXPECT_NE(href_of("https://kestu.net/c/abc"), href_of("https://kestu.net/c/ABC"));
}

TEST(UrlGetters, ComponentsOfAFullUrl) {
  auto u = parse("HTTPS://us%65r:p%40ss@Example.ORG:8443/a/b%20c?x=1&y#top");
  ASSERT_TRUE(u.ok()) << u.error();
  EXPECT_EQ(u->href(), "https://us%65r:p%40ss@example.org:8443/a/b%20c?x=1&y#top");
  EXPECT_EQ(u->scheme(), "https");
  EXPECT_EQ(u->protocol(), "https:");
  EXPECT_EQ(u->username(), "us%65r");
  EXPECT_EQ(u->password(), "p%40ss");
  EXPECT_EQ(u->host(), "example.org:8443");
  EXPECT_EQ(u->hostname(), "example.org");
  EXPECT_EQ(u->port(), "8443");
  EXPECT_EQ(u->port_number(), std::optional<uint16_t>(8443));
  EXPECT_EQ(u->pathname(), "/a/b%20c");
  EXPECT_EQ(u->search(), "?x=1&y");
  EXPECT_EQ(u->hash(), "#top");
  EXPECT_EQ(u->origin(), "https://example.org:8443");
  EXPECT_TRUE(u->is_special());
}

TEST(UrlGetters, Origins) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"https://example.org:443/x", "https://example.org"},
      {"ws://h:81", "ws://h:81"},
      {"ftp://h/", "ftp://h"},
      {"file:///x", "null"},
      {"sc://h/", "null"},
      {"blob:https://h:8/uuid", "https://h:8"},
      {"blob:ftp://h/uuid", "null"},
      {"blob:not a url", "null"},
  };
  for (const auto& [input, origin] : cases) {
    auto u = parse(input);
    ASSERT_TRUE(u.ok()) << input;
    EXPECT_EQ(u->origin(), origin) << input;
  }
}

// Any bytes give a URL or a failure value; invalid UTF-8 reads as U+FFFD.
TEST(UrlParsing, InvalidUtf8DecodesToReplacementCharacter) {
  expect_table({
      {"http://h/\xff", kNoBase, "http://h/%EF%BF%BD"},
      {"http://h/?\xe2\x82", kNoBase, "http://h/?%EF%BF%BD"},
      {"http://h/#\xe2\x28\xa1", kNoBase, "http://h/#%EF%BF%BD(%EF%BF%BD"},
      {"sc:\xc0\x80", kNoBase, "sc:%EF%BF%BD%EF%BF%BD"},
      {"sc:\xed\xa0\x80", kNoBase, "sc:%EF%BF%BD%EF%BF%BD%EF%BF%BD"},
      {"http://\xff/", kNoBase, kFailure},
      {std::string("http://h/\0x", 11), kNoBase, "http://h/%00x"},
  });
}

TEST(UrlParsing, LongInputsStayLinear) {
  // Many dot segments and many '@' would be quadratic if each rescanned the buffer.
  std::string dots = "file:///C:/";
  for (int i = 0; i < 100000; ++i) dots += "a/";
  for (int i = 0; i < 100001; ++i) dots += "../";
  EXPECT_EQ(href_of(dots), "file:///C:/");
  std::string ats = "http://";
  for (int i = 0; i < 100000; ++i) ats += "u@";
  ats += "h/";
  auto u = parse(ats);
  ASSERT_TRUE(u.ok());
  EXPECT_EQ(u->hostname(), "h");
}

}  // namespace
}  // namespace kestu::url
