// Z85 (ZeroMQ RFC 32/Z85): four bytes as five printable characters, and the
// per-process invoke key written in it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace kestu::shell {

// Encodes data whose length is a multiple of 4; any other length gives "".
std::string z85_encode(std::span<const std::uint8_t> data);
// Decodes text whose length is a multiple of 5 and whose characters are all
// in the alphabet; an error otherwise (also for groups above 2^32 - 1).
Result<std::vector<std::uint8_t>> z85_decode(std::string_view text);

// A new invoke key: 16 bytes of the system's random source (getrandom), as
// 20 characters of Z85. Fails only when the system gives no random bytes.
Result<std::string> make_invoke_key();

// Compares a page-supplied key with the expected one in time that depends
// only on the expected key's length.
bool invoke_key_matches(std::string_view expected, std::string_view given);

}  // namespace kestu::shell
