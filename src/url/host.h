// The host parser and host serializer of the URL Standard.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestu::url::detail {

// A parse failure: the name of the validation error that made it fatal, or
// nullptr for success. Static strings only, so failing costs nothing.
using Fault = const char*;

// Host parsing of `input`; `is_opaque` is true for non-special schemes.
// Appends the serialised host (the host serializer's output) to `out`.
Fault parse_host(std::string_view input, bool is_opaque, std::string& out);

// Pieces of the host parser, exposed for their own tests.
Fault domain_to_ascii(std::string_view domain, std::string& out);
bool ends_in_a_number(std::string_view input);
Fault parse_ipv4(std::string_view input, uint32_t& address);
Fault parse_ipv6(std::string_view input, std::array<uint16_t, 8>& address);
void serialize_ipv4(uint32_t address, std::string& out);
void serialize_ipv6(const std::array<uint16_t, 8>& address, std::string& out);

}  // namespace kestu::url::detail
