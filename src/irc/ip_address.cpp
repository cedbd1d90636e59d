/*
 * Converts literal text and socket addresses into one IpAddress form and decides which addresses
 * are blocked. Octets are kept in network order whichever way they came in, so a typed literal and
 * a resolver result get the same verdict. IPv6 addresses that carry a mapped IPv4 address are
 * judged by the IPv4 table.
 */
#include "irc/ip_address.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

#include "base/ascii.h"

namespace kestu::irc {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

// Fills only the first four octets and relies on is_v6 being false by default.
IpAddress IpAddress::v4(std::array<std::uint8_t, 4> o) {
  IpAddress a;
  std::copy(o.begin(), o.end(), a.octets.begin());
  return a;
}

IpAddress IpAddress::v6(const std::array<std::uint8_t, 16>& o) {
  IpAddress a;
  a.is_v6 = true;
  a.octets = o;
  return a;
}

// Accepts exactly four decimal parts and nothing around them. Shorter spellings such as "127.1"
// are no literal here; resolve passes them to the system resolver, and the resulting address is
// checked instead.
std::optional<std::array<std::uint8_t, 4>> parse_ipv4_literal(std::string_view text) {
  std::array<std::uint8_t, 4> out{};
  std::size_t pos = 0;
  for (std::size_t part = 0; part < 4; ++part) {
    if (part > 0) {
      if (pos >= text.size() || text[pos] != '.') return std::nullopt;
      ++pos;
    }
    const std::size_t start = pos;
    unsigned value = 0;
    // Stopping after three digits keeps value at 999 or less. In "1234.0.0.1" the "4" is left over
    // and fails the test for a dot.
    while (pos < text.size() && is_digit(text[pos]) && pos - start < 3) {
      value = value * 10 + static_cast<unsigned>(text[pos] - '0');
      ++pos;
    }
    const std::size_t digits = pos - start;
    if (digits == 0 || value > 255) return std::nullopt;
    // "0" is fine but "010" is refused, because some parsers read a leading zero as octal.
    if (digits > 1 && text[start] == '0') return std::nullopt;
    out[part] = static_cast<std::uint8_t>(value);
  }
  if (pos != text.size()) return std::nullopt;
  return out;
}

// Collects the groups from left to right, notes where "::" stood, and only at the end spreads them
// over eight slots.
std::optional<std::array<std::uint8_t, 16>> parse_ipv6_literal(std::string_view text) {
  std::array<std::uint16_t, 8> groups{};
  std::size_t count = 0;
  std::optional<std::size_t> gap;  // group index where "::" stands
  std::size_t pos = 0;

  // "::" alone skips the loop and yields all zeros.
  if (text.substr(0, 2) == "::") {
    gap = 0;
    pos = 2;
  } else if (!text.empty() && text[0] == ':') {
    return std::nullopt;
  }

  while (pos < text.size()) {
    const std::size_t token_end = std::min(text.find(':', pos), text.size());
    const std::string_view token = text.substr(pos, token_end - pos);
    if (token.find('.') != std::string_view::npos) {
      // A dotted IPv4 tail must close the literal and needs two group slots.
      if (token_end != text.size() || count > 6) return std::nullopt;
      const auto v4 = parse_ipv4_literal(token);
      if (!v4) return std::nullopt;
      groups[count++] = static_cast<std::uint16_t>(((*v4)[0] << 8) | (*v4)[1]);
      groups[count++] = static_cast<std::uint16_t>(((*v4)[2] << 8) | (*v4)[3]);
      pos = token_end;
      break;
    }
    // The length limit keeps value within 16 bits and the count limit keeps writes inside groups;
    // an empty token means a stray colon, as in ":::1".
    if (token.empty() || token.size() > 4 || count >= 8) return std::nullopt;
    unsigned value = 0;
    for (char c : token) {
      const int digit = hex_digit_value(c);
      if (digit < 0) return std::nullopt;
      value = (value << 4) | static_cast<unsigned>(digit);
    }
    groups[count++] = static_cast<std::uint16_t>(value);
    pos = token_end;
    if (pos == text.size()) break;
    ++pos;  // the ':' after the group
    if (pos < text.size() && text[pos] == ':') {
      // A second "::" would leave the length of each zero run undecided.
      if (gap) return std::nullopt;
      gap = count;
      ++pos;
    } else if (pos == text.size()) {
      return std::nullopt;  // a single trailing ':'
    }
  }

  // With "::" at most seven groups may be written, so it stands for at least one zero group;
  // without it all eight are needed.
  if (gap ? count > 7 : count != 8) return std::nullopt;
  std::array<std::uint16_t, 8> full{};
  if (gap) {
    // For "fe80::1:2" count is 3 and the gap 1, so tail is 2: fe80 goes to slot 0, 1 and 2 go to
    // slots 6 and 7, and the slots between stay zero.
    const std::size_t tail = count - *gap;
    std::copy(groups.begin(), groups.begin() + static_cast<long>(*gap), full.begin());
    std::copy(groups.begin() + static_cast<long>(*gap), groups.begin() + static_cast<long>(count),
              full.end() - static_cast<long>(tail));
  } else {
    full = groups;
  }
  std::array<std::uint8_t, 16> out{};
  for (std::size_t i = 0; i < 8; ++i) {
    out[2 * i] = static_cast<std::uint8_t>(full[i] >> 8);
    out[2 * i + 1] = static_cast<std::uint8_t>(full[i] & 0xFF);
  }
  return out;
}

// Brackets are not accepted; check_address_literal strips them first.
std::optional<IpAddress> parse_ip_literal(std::string_view text) {
  if (auto v4 = parse_ipv4_literal(text)) return IpAddress::v4(*v4);
  if (auto v6 = parse_ipv6_literal(text)) return IpAddress::v6(*v6);
  return std::nullopt;
}

// Copies the full structure of the family, so the pointer must lead to at least that much storage.
std::optional<IpAddress> ip_address_of(const sockaddr* address) {
  if (address->sa_family == AF_INET) {
    sockaddr_in in{};
    std::memcpy(&in, address, sizeof in);
    std::array<std::uint8_t, 4> o{};
    std::memcpy(o.data(), &in.sin_addr, 4);
    return IpAddress::v4(o);
  }
  if (address->sa_family == AF_INET6) {
    sockaddr_in6 in6{};
    std::memcpy(&in6, address, sizeof in6);
    std::array<std::uint8_t, 16> o{};
    std::memcpy(o.data(), &in6.sin6_addr, 16);
    return IpAddress::v6(o);
  }
  return std::nullopt;
}

bool is_blocked_v4(std::array<std::uint8_t, 4> o) {
  const std::uint32_t a = (std::uint32_t{o[0]} << 24) | (std::uint32_t{o[1]} << 16) |
                          (std::uint32_t{o[2]} << 8) | std::uint32_t{o[3]};
  // The bits of base beyond prefix must be zero, or the entry can never match; prefix must be at
  // least 1, as a shift by 32 is undefined.
  struct Range {
    std::uint32_t base;
    int prefix;
  };
  static constexpr Range kBlocked[] = {
      {0x00000000, 8},   // current-host block, 0.0.0.0 included
      {0x0A000000, 8},   // private
      {0x64400000, 10},  // shared address space (carrier-grade NAT)
      {0x7F000000, 8},   // loopback
      {0xA9FE0000, 16},  // link-local
      {0xAC100000, 12},  // private
      {0xC0000000, 24},  // protocol assignments
      {0xC0A80000, 16},  // private
      {0xE0000000, 4},   // multicast
      {0xF0000000, 4},   // reserved, broadcast included
  };
  return std::any_of(std::begin(kBlocked), std::end(kBlocked), [a](const Range& r) {
    const std::uint32_t mask = ~std::uint32_t{0} << (32 - r.prefix);
    return (a & mask) == r.base;
  });
}

bool is_blocked_addr(const IpAddress& address) {
  const auto& o = address.octets;
  if (!address.is_v6) return is_blocked_v4({o[0], o[1], o[2], o[3]});

  const bool first_ten_zero = std::all_of(o.begin(), o.begin() + 10, [](auto b) { return b == 0; });
  if (first_ten_zero && o[10] == 0xFF && o[11] == 0xFF) {
    return is_blocked_v4({o[12], o[13], o[14], o[15]});  // IPv4-mapped
  }
  // Masking with 0xFE ignores the lowest bit, so a last octet of 0 or 1 matches and 2 does not.
  const bool zero_but_last_bit =
      std::all_of(o.begin(), o.begin() + 15, [](auto b) { return b == 0; }) && (o[15] & 0xFE) == 0;
  if (zero_but_last_bit) return true;  // :: and ::1
  if (o[0] == 0xFF) return true;       // multicast
  const unsigned first_group = (unsigned{o[0]} << 8) | o[1];
  // The masks keep 7 and 10 bits: fc00 to fdff and fe80 to febf are blocked.
  return (first_group & 0xFE00) == 0xFC00      // unique local
         || (first_group & 0xFFC0) == 0xFE80;  // link-local
}

}  // namespace kestu::irc
