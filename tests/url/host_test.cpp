// Host parsing: the Standard's host-parsing examples, IPv4 and IPv6 forms,
// domain to ASCII and opaque hosts.
#include "url/host.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "url/url.h"

namespace kestu::url::detail {
namespace {

struct HostCase {
  std::string input;
  std::optional<std::string> serialized;  // nullopt: failure
};

std::optional<std::string> host_of(const std::string& input, bool is_opaque) {
  std::string out;
  if (parse_host(input, is_opaque, out) != nullptr) return std::nullopt;
  return out;
}

void expect_hosts(const std::vector<HostCase>& cases, bool is_opaque) {
  for (const auto& c : cases) {
    EXPECT_EQ(host_of(c.input, is_opaque), c.serialized) << '<' << c.input << '>';
  }
}

// The Example box of "Host parsing" (special hosts).
TEST(HostParsing, ExamplesOfTheStandard) {
  expect_hosts(
      {
          {"EXAMPLE.COM", "example.com"},
          {"example%2Ecom", "example.com"},
          {"faß.example", "xn--fa-hia.example"},
          {"0", "0.0.0.0"},
          {"%30", "0.0.0.0"},
          {"0x", "0.0.0.0"},
          {"0xffffffff", "255.255.255.255"},
          {"[0:0::1]", "[::1]"},
          {"[0:0::1%5D", std::nullopt},
          {"[0:0::%31]", std::nullopt},
          {"09", std::nullopt},
          {"example.255", std::nullopt},
          {"example^example", std::nullopt},
      },
      false);
}

TEST(HostParsing, OpaqueHostsOfNonSpecialSchemes) {
  expect_hosts(
      {
          {"EXAMPLE.COM", "EXAMPLE.COM"},
          {"example%2Ecom", "example%2Ecom"},
          {"faß.example", "fa%C3%9F.example"},
          {"0x7f.1", "0x7f.1"},
          {"%zz", "%zz"},
          {"a\x7f", "a%7F"},
          {"[::1]", "[::1]"},
          {"a b", std::nullopt},
          {"a#b", std::nullopt},
          {"a/b", std::nullopt},
          {"a<b", std::nullopt},
          {"a>b", std::nullopt},
          {"a?b", std::nullopt},
          {"a@b", std::nullopt},
          {"a[b", std::nullopt},
          {"a\\b", std::nullopt},
          {"a]b", std::nullopt},
          {"a^b", std::nullopt},
          {"a|b", std::nullopt},
          {std::string("a\0b", 3), std::nullopt},
      },
      true);
}

TEST(HostParsing, IPv4NumberForms) {
  expect_hosts(
      {
          {"127.0.0.1", "127.0.0.1"},
          {"127.1", "127.0.0.1"},
          {"127.0.1", "127.0.0.1"},
          {"2130706433", "127.0.0.1"},
          {"0x7F000001", "127.0.0.1"},
          {"0X7f.0.0.1", "127.0.0.1"},
          {"0177.0.0.1", "127.0.0.1"},
          {"017700000001", "127.0.0.1"},
          {"00000000000000000000000000000177.1", "127.0.0.1"},
          {"0x.0x.0x.0x", "0.0.0.0"},
          {"1.2.3.4.", "1.2.3.4"},
          {"4294967295", "255.255.255.255"},
          {"255.16777215", "255.255.255.255"},
          {"255.255.65535", "255.255.255.255"},
          {"%31%32%37.1", "127.0.0.1"},
          {"1.2.3.4.5", std::nullopt},
          {"1.2.3.256", std::nullopt},
          {"256.1.1.1", std::nullopt},
          {"4294967296", std::nullopt},
          {"0x100000000", std::nullopt},
          {"256.16777215", std::nullopt},
          {"1.2.3.08", std::nullopt},
          {"1.2.3.0x1g", "1.2.3.0x1g"},  // "0x1g" is no number: a domain
          {"0xffffffffffffffffffffffffffffffffff", std::nullopt},
          {"999999999999999999999999999999", std::nullopt},
          {"1..2", std::nullopt},
          {"1.2.3.4..", "1.2.3.4.."},  // the last part is empty: not a number, so a domain
          {".", "."},
          {"foo.0x4", std::nullopt},
          {"foo.09", std::nullopt},
          {"foo.0x", std::nullopt},
          {"0x.foo", "0x.foo"},
          {"1.2.3.x", "1.2.3.x"},
          {"a.b.1.2.3", std::nullopt},
      },
      false);
}

TEST(HostParsing, EndsInANumber) {
  EXPECT_TRUE(ends_in_a_number("1.2.3.4"));
  EXPECT_TRUE(ends_in_a_number("example.1."));
  EXPECT_TRUE(ends_in_a_number("example.0x"));
  EXPECT_TRUE(ends_in_a_number("example.0xAB"));
  EXPECT_TRUE(ends_in_a_number("example.09"));
  EXPECT_FALSE(ends_in_a_number("example.0xg"));
  EXPECT_FALSE(ends_in_a_number("1.example"));
  EXPECT_FALSE(ends_in_a_number("."));
  EXPECT_FALSE(ends_in_a_number("1.."));
}

TEST(HostParsing, IPv6Forms) {
  expect_hosts(
      {
          {"[::]", "[::]"},
          {"[::1]", "[::1]"},
          {"[1::]", "[1::]"},
          {"[1:2:3:4:5:6:7:8]", "[1:2:3:4:5:6:7:8]"},
          {"[0001:0002:0003:0004:0005:0006:0007:0008]", "[1:2:3:4:5:6:7:8]"},
          {"[ABCD::EF]", "[abcd::ef]"},
          {"[1:0:0:2:0:0:0:3]", "[1:0:0:2::3]"},
          {"[1:0:0:2:0:0:3:4]", "[1::2:0:0:3:4]"},
          {"[1:0:2:3:4:5:6:7]", "[1:0:2:3:4:5:6:7]"},
          {"[0:f:0:0:f:f:0:0]", "[0:f::f:f:0:0]"},
          {"[::ffff:192.168.0.1]", "[::ffff:c0a8:1]"},
          {"[::1.2.3.4]", "[::102:304]"},
          {"[1:2:3:4:5:6:1.2.3.4]", "[1:2:3:4:5:6:102:304]"},
          {"[1:2:3:4:5:6:7:1.2.3.4]", std::nullopt},
          {"[::1.2.3]", std::nullopt},
          {"[::1.2.3.4.5]", std::nullopt},
          {"[::1.2.3.256]", std::nullopt},
          {"[::1.2.3.04]", std::nullopt},
          {"[::.1.2.3]", std::nullopt},
          {"[::1.]", std::nullopt},
          {"[1:2:3:4:5:6:7:8:9]", std::nullopt},
          {"[1:2:3:4:5:6:7]", std::nullopt},
          {"[1::2::3]", std::nullopt},
          {"[:1]", std::nullopt},
          {"[1:]", std::nullopt},
          {"[12345::]", std::nullopt},
          {"[::g]", std::nullopt},
          {"[]", std::nullopt},
          {"[", std::nullopt},
          {"[::1", std::nullopt},
          {"[1:2:3:4:5:6:7::]", "[1:2:3:4:5:6:7:0]"},
          {"[::1:2:3:4:5:6:7]", "[0:1:2:3:4:5:6:7]"},
      },
      false);
}

TEST(HostParsing, DomainToAscii) {
  expect_hosts(
      {
          {"EXAMPLE.org", "example.org"},
          {"ÉXAMPLE.org", "xn--xample-9ua.org"},
          {"münchen.de", "xn--mnchen-3ya.de"},
          {"xn--mnchen-3ya.de", "xn--mnchen-3ya.de"},
          {"XN--MNCHEN-3YA.de", "xn--mnchen-3ya.de"},
          {"例え.テスト", "xn--r8jz45g.xn--zckzah"},
          {"a\xe3\x80\x82"
           "b",
           "a.b"},                        // U+3002 IDEOGRAPHIC FULL STOP is a label separator
          {"\xef\xbc\xa1.com", "a.com"},  // U+FF21 FULLWIDTH A
          {"a\xc2\xad"
           "b.com",
           "ab.com"},              // U+00AD SOFT HYPHEN maps to nothing
          {"-x-.com", "-x-.com"},  // CheckHyphens=false
          {"ab--c.com", "ab--c.com"},
          {"a..b", "a..b"},  // VerifyDnsLength=false
          {std::string(300, 'a') + ".com", std::string(300, 'a') + ".com"},
          {"xn--", std::nullopt},
          {"xn--a.com", std::nullopt},
          {"xn--zz-.com", std::nullopt},
          {"\xef\xbc\x85"
           "41.com",
           std::nullopt},  // U+FF05 FULLWIDTH PERCENT maps to '%'
          {"a%00b", std::nullopt},
          {"a%20b", std::nullopt},
          {"%ff.com", std::nullopt},  // percent-decodes to invalid UTF-8
          {"a\xe2\x80\x8d"
           "b",
           std::nullopt},  // ZWJ without a virama: CheckJoiners
          {"\xd7\x90"
           "1"
           "a.com",
           std::nullopt},  // Hebrew then Latin in one label: CheckBidi
          {"a%2Fb", std::nullopt},
          {"a%7Cb", std::nullopt},
      },
      false);
}

TEST(HostSerializing, IPv4AndIPv6) {
  std::string out;
  serialize_ipv4(0x01020304, out);
  EXPECT_EQ(out, "1.2.3.4");
  out.clear();
  serialize_ipv6({0, 0, 0, 0, 0, 0, 0, 0}, out);
  EXPECT_EQ(out, "::");
  out.clear();
  serialize_ipv6({1, 0, 0, 0, 1, 0, 0, 0}, out);  // first of two equally long runs
  EXPECT_EQ(out, "1::1:0:0:0");
  out.clear();
  serialize_ipv6({1, 0, 1, 0, 1, 0, 1, 0}, out);  // single zero pieces are not compressed
  EXPECT_EQ(out, "1:0:1:0:1:0:1:0");
}

}  // namespace
}  // namespace kestu::url::detail
