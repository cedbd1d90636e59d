/*
 * Checks the rules that decide whether a host may be contacted, from raw text to address bytes.
 * Names are first normalised, then tested for form, for localhost names and for address literals
 * in blocked ranges. The strict IPv4 and IPv6 parsers are tested on their own, since text they do
 * not accept is not treated as an address by the literal check.
 */
#include "irc/host_policy.h"

#include <gtest/gtest.h>

#include "irc/ip_address.h"

namespace kestu::irc {
namespace {

// White space, Unicode spaces included, is trimmed first and final dots after that, with no second
// trim. So "irc.x ." loses its dot and keeps the space before it.
TEST(NormalizeHost, TrimsDotsAndLowersAsciiOnly) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"  IRC.Example.NET.  ", "irc.example.net"},
      {"irc.example.net...", "irc.example.net"},
      {"\t\n irc.x \u00a0", "irc.x"},
      {"\u3000\u2028irc.x\u205f", "irc.x"},
      {". . .", ". . "},  // only the last dot stands at the end
      {" \t.. \u2003", ""},
      {"...", ""},
      {".leading.dot", ".leading.dot"},
      {"\u00c9COLE.fr", "\u00c9cole.fr"},  // É stays upper case
      {"irc.x .", "irc.x "},               // space before the dot survives
      {"[2001:DB8::1]", "[2001:db8::1]"},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_host(c.in), c.out) << c.in;
}

// The row "irc.x " is what normalising "irc.x ." leaves behind; it is this check that refuses it.
TEST(HostForm, RefusesEmptyWhiteSpaceAndControlCharacters) {
  struct Case {
    const char* host;
    bool ok;
  } cases[] = {
      {"", false},
      {"irc .x", false},
      {"irc\t.x", false},
      {"irc\n.x", false},
      {"irc\u00a0x", false},
      {"irc\u2009x", false},
      {"irc\x7fx", false},
      {"irc\u0085x", false},
      {"irc\u0090x", false},  // C1 control
      {"irc\x01x", false},
      {"irc.x ", false},
      {"\xff\xfe", false},  // not UTF-8
      {"irc.example.net", true},
      {"\u00e9cole.fr", true},
      {"under_score:colon", true},
      {"[::1]", true},
  };
  for (const auto& c : cases) {
    const Status s = check_host_form(c.host);
    EXPECT_EQ(s.ok(), c.ok) << c.host;
    if (!s.ok()) {
      EXPECT_EQ(s.error(), "host inválido");
    }
  }
}

// A match needs the whole name or a dot before it: "a.localhost" is local, "mylocalhost" is not.
TEST(LocalName, LocalhostAndItsSubdomains) {
  struct Case {
    const char* raw;
    bool local;
  } cases[] = {
      {"localhost", true},      {"LOCALHOST.", true},        {"LocalHost..", true},
      {"a.localhost", true},    {"irc.Dev.LocalHost", true}, {"mylocalhost", false},
      {"localhost.com", false}, {"localhos", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_local_name(normalize_host(c.raw)), c.local) << c.raw;
    if (c.local) {
      EXPECT_EQ(check_local_name(normalize_host(c.raw)).error(), "host bloqueado");
    }
  }
}

TEST(AddressLiteral, BlockedAndPassingLiterals) {
  // IPv4-mapped addresses are judged by the IPv4 address inside. In "::FFFF:7f00:1" the last two
  // groups are the bytes 7f 00 00 01, which is 127.0.0.1.
  const char* blocked[] = {
      "0.0.0.0",    "10.1.2.3",         "100.64.0.1",      "127.0.0.1",     "169.254.1.1",
      "172.16.0.1", "172.31.255.255",   "192.0.0.8",       "192.168.1.1",   "224.0.0.1",
      "240.0.0.1",  "255.255.255.255",  "100.127.255.255", "0.1.2.3",       "::",
      "::1",        "ff02::1",          "fd00::1",         "fc00::1",       "fe80::1",
      "febf::1",    "::ffff:127.0.0.1", "::ffff:10.0.0.1", "::FFFF:7f00:1", "0:0:0:0:0:0:0:1",
      "FF02::1",
  };
  // Passing means no more than that this check does not refuse the text. "127.1" is not a strict
  // literal, so it goes on as a name, and the worker blocks it later by the address it resolves
  // to.
  const char* passing[] = {
      "100.128.0.1",
      "172.32.0.1",
      "192.0.1.1",
      "192.0.2.1",
      "203.0.113.5",
      "8.8.8.8",
      "fec0::1",
      "2001:db8::1",
      "::ffff:203.0.113.5",
      "::2",
      "::a.b.c.d",
      "::127.0.0.1",  // IPv4-compatible form is not the mapped one
      "127.1",
      "0127.0.0.1",
      "1.2.3",
      "1.2.3.4.5",
      "fe80::1%eth0",
      "irc.example.net",
      "[[irc.example.net]]",
  };
  for (const char* host : blocked) {
    // Brackets are ignored even when unbalanced: "::1", "[::1]", "[[::1]" and "]::1" must all be
    // blocked.
    for (const std::string& form : {std::string(host), "[" + std::string(host) + "]",
                                    "[[" + std::string(host) + "]", "]" + std::string(host)}) {
      const std::string n = normalize_host(form);
      const Status s = check_address_literal(n);
      ASSERT_FALSE(s.ok()) << form;
      EXPECT_EQ(s.error(), "host bloqueado");
    }
  }
  for (const char* host : passing) {
    EXPECT_TRUE(check_address_literal(normalize_host(host)).ok()) << host;
    EXPECT_TRUE(check_address_literal("[" + normalize_host(host) + "]").ok()) << host;
  }
}

TEST(Ipv4Literal, StrictDottedDecimal) {
  EXPECT_TRUE(parse_ipv4_literal("0.0.0.0"));
  EXPECT_TRUE(parse_ipv4_literal("255.255.255.255"));
  // Refused are wrong part counts, empty parts, values above 255, leading zeros, signs,
  // hexadecimal and trailing characters.
  for (const char* bad :
       {"", "1.2.3", "1.2.3.4.", ".1.2.3.4", "1.2.3.256", "01.2.3.4", "1.2.3.00", "1..2.3",
        "1.2.3.4 ", "+1.2.3.4", "1.2.3.0x1", "1234.1.1.1", "1.2.3.-4"}) {
    EXPECT_FALSE(parse_ipv4_literal(bad)) << bad;
  }
  const auto a = parse_ipv4_literal("192.0.2.10");
  ASSERT_TRUE(a);
  EXPECT_EQ(*a, (std::array<std::uint8_t, 4>{192, 0, 2, 10}));
}

TEST(Ipv6Literal, StandardTextForm) {
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {
      {"::", true},
      {"::1", true},
      {"1::", true},
      {"1:2:3:4:5:6:7:8", true},
      {"1:2:3:4:5:6:7::", true},
      {"::2:3:4:5:6:7:8", true},
      {"1:2:3:4:5:6:1.2.3.4", true},
      {"::ffff:1.2.3.4", true},
      {"ABCD:ef01::", true},
      {"1:2:3:4:5:6:7:8:9", false},
      {"1:2:3:4:5:6:7", false},
      {"1::2:3:4:5:6:7:8", false},  // "::" must stand for at least one group
      {"1:2:3:4:5:6:7:8::", false},
      {"1::2::3", false},
      {":::", false},
      {":1::", false},
      {"1:", false},
      {"12345::", false},
      {"g::", false},
      {"fe80::1%1", false},
      {"::1.2.3", false},
      {"::01.2.3.4", false},
      {"1.2.3.4::", false},
      {"1:2:3:4:5:6:7:1.2.3.4", false},
      {"[::1]", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_ipv6_literal(c.text).has_value(), c.ok) << c.text;
  const auto mapped = parse_ipv6_literal("::ffff:192.0.2.1");
  ASSERT_TRUE(mapped);
  // The five zero groups fill bytes 0 to 9, ffff fills 10 and 11, and the IPv4 address stands in
  // bytes 12 to 15 in written order.
  EXPECT_EQ((*mapped)[10], 0xFF);
  EXPECT_EQ((*mapped)[12], 192);
  EXPECT_EQ((*mapped)[15], 1);
}

TEST(BlockedRanges, EdgesOfEachIpv4Range) {
  struct Case {
    std::array<std::uint8_t, 4> a;
    bool blocked;
  } cases[] = {
      {{0, 255, 255, 255}, true},    {{1, 0, 0, 0}, false},         {{9, 255, 255, 255}, false},
      {{11, 0, 0, 0}, false},        {{100, 63, 255, 255}, false},  {{100, 64, 0, 0}, true},
      {{126, 255, 255, 255}, false}, {{128, 0, 0, 0}, false},       {{169, 253, 0, 1}, false},
      {{169, 254, 255, 255}, true},  {{172, 15, 255, 255}, false},  {{172, 31, 0, 0}, true},
      {{192, 0, 0, 255}, true},      {{192, 0, 1, 0}, false},       {{192, 167, 255, 255}, false},
      {{192, 169, 0, 0}, false},     {{223, 255, 255, 255}, false}, {{239, 255, 255, 255}, true},
  };
  for (const auto& c : cases) {
    // The int casts make the message print numbers; a std::uint8_t would be streamed as a
    // character.
    EXPECT_EQ(is_blocked_v4(c.a), c.blocked) << int(c.a[0]) << "." << int(c.a[1]);
    // The wrapped address must get the same verdict as the plain bytes.
    EXPECT_EQ(is_blocked_addr(IpAddress::v4(c.a)), c.blocked);
  }
}

}  // namespace
}  // namespace kestu::irc
