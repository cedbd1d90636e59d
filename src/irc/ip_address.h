// Strict IP address literals and the ranges an IRC connection may not reach.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

struct sockaddr;

namespace kestu::irc {

// An IPv4 or IPv6 address, octets most significant first.
struct IpAddress {
  bool is_v6 = false;
  std::array<std::uint8_t, 16> octets{};  // IPv4 uses the first four

  static IpAddress v4(std::array<std::uint8_t, 4> o);
  static IpAddress v6(const std::array<std::uint8_t, 16>& o);
};

// Dotted decimal: exactly four parts of one to three digits, each 0..255, and
// no part of more than one digit starting with zero.
std::optional<std::array<std::uint8_t, 4>> parse_ipv4_literal(std::string_view text);

// Standard IPv6 text: eight groups of one to four hex digits, at most one "::"
// standing for one or more zero groups, optionally a dotted IPv4 tail; no zone.
std::optional<std::array<std::uint8_t, 16>> parse_ipv6_literal(std::string_view text);

// Either literal form; nullopt for anything else (names, short forms, zones).
std::optional<IpAddress> parse_ip_literal(std::string_view text);

// The address of an AF_INET or AF_INET6 socket address; nullopt for other families.
std::optional<IpAddress> ip_address_of(const sockaddr* address);

bool is_blocked_v4(std::array<std::uint8_t, 4> octets);

// IPv4 by its table; IPv6 by its own ranges, IPv4-mapped addresses by their IPv4 part.
bool is_blocked_addr(const IpAddress& address);

}  // namespace kestu::irc
