/*
 * Converts between bytes and Z85 text, and uses the encoder to make the invoke key that
 * invoke_key_matches later checks. Both directions work on independent groups, four bytes against
 * five characters, with no padding, so lengths that do not divide evenly are refused up front.
 */
#include "shell/z85.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "base/system_error.h"

namespace kestu::shell {
namespace {

// RFC 32's encoding alphabet: the value of a digit is its index here.
constexpr std::string_view kAlphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

constexpr std::array<std::int8_t, 256> make_decoder() {
  std::array<std::int8_t, 256> table{};
  // Zero is a valid digit value, so characters outside the alphabet need -1 to be told apart.
  for (auto& v : table) v = -1;
  for (std::size_t i = 0; i < kAlphabet.size(); ++i)
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return table;
}
constexpr auto kDecoder = make_decoder();

}  // namespace

std::string z85_encode(std::span<const std::uint8_t> data) {
  if (data.size() % 4 != 0) return {};
  std::string out;
  out.reserve(data.size() / 4 * 5);
  for (std::size_t i = 0; i < data.size(); i += 4) {
    // Each frame of four bytes is one big-endian 32-bit number, written as
    // five base-85 digits, most significant first.
    std::uint32_t value = (std::uint32_t{data[i]} << 24) | (std::uint32_t{data[i + 1]} << 16) |
                          (std::uint32_t{data[i + 2]} << 8) | std::uint32_t{data[i + 3]};
    char digits[5];
    // The remainder yields the least significant digit first, hence the filling from the back:
    // bytes 0, 0, 0, 86 give "00011".
    for (int d = 4; d >= 0; --d) {
      digits[d] = kAlphabet[value % 85];
      value /= 85;
    }
    out.append(digits, 5);
  }
  return out;
}

Result<std::vector<std::uint8_t>> z85_decode(std::string_view text) {
  if (text.size() % 5 != 0) return fail("Z85 text length is not a multiple of 5");
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 5 * 4);
  for (std::size_t i = 0; i < text.size(); i += 5) {
    // Five digits reach 85^5 - 1 = 4437053124, more than 32 bits hold, so the sum needs 64 bits
    // for the range check to see the excess. "#####" is such a group.
    std::uint64_t value = 0;
    for (std::size_t d = 0; d < 5; ++d) {
      std::int8_t digit = kDecoder[static_cast<unsigned char>(text[i + d])];
      if (digit < 0) return fail("Z85 text holds a character outside the alphabet");
      value = value * 85 + static_cast<std::uint64_t>(digit);
    }
    if (value > 0xFFFFFFFFu) return fail("Z85 group exceeds 32 bits");
    for (int shift = 24; shift >= 0; shift -= 8)
      out.push_back(static_cast<std::uint8_t>(value >> shift));
  }
  return out;
}

Result<std::string> make_invoke_key() {
  std::array<std::uint8_t, 16> bytes{};
  std::size_t filled = 0;
  // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
  // continues from what is already filled.
  while (filled < bytes.size()) {
    ssize_t n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("unable to read the system's random source: " + system_error_text(errno));
    }
    filled += static_cast<std::size_t>(n);
  }
  std::string key = z85_encode(bytes);
  bytes.fill(0);
  return key;
}

bool invoke_key_matches(std::string_view expected, std::string_view given) {
  // Walk the expected key whatever the given one is, so the time taken says
  // nothing about how many leading characters were right.
  unsigned char diff = expected.size() == given.size() ? 0 : 1;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // Positions past the end of a shorter key compare against 0; the length difference has already
    // made diff nonzero.
    unsigned char g = i < given.size() ? static_cast<unsigned char>(given[i]) : 0;
    diff |= static_cast<unsigned char>(expected[i]) ^ g;
  }
  // An empty expected key would leave diff at 0 for an empty given one, so it is refused
  // explicitly.
  return diff == 0 && !expected.empty();
}

}  // namespace kestu::shell
