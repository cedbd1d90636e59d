/*
 * Turns the host part of a URL into its serialised form. parse_host picks one of three routes: a
 * bracketed IPv6 address, an opaque host, or a domain that is percent-decoded, mapped to ASCII
 * and, when its last label looks numeric, read as IPv4. Addresses are parsed to integers and
 * written back from them, so different spellings of one address give the same text. The functions
 * share no state, and parse_host appends to its output only once the host is accepted, so a fault
 * leaves that string as it was.
 */
#include "url/host.h"

#include <optional>

#include "url/percent_encode.h"

namespace kestu::url::detail {
namespace {

bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_ascii_hex_digit(char c) {
  return hex_digit_value(c) >= 0;
}

// U+0000, tab, LF, CR, space, # / : < > ? @ [ \ ] ^ |
bool is_forbidden_host_code_point(unsigned char c) {
  switch (c) {
    case 0x00:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

// Forbidden host code points, C0 controls, '%' and U+007F DELETE.
bool is_forbidden_domain_code_point(unsigned char c) {
  // '%' is refused here because the domain has already been decoded: "a%25b" arrives as "a%b".
  return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

// The IPv4 number parser. Values saturate just above 2^32: anything that big
// fails the range checks of the IPv4 parser anyway.
std::optional<uint64_t> parse_ipv4_number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  int radix = 10;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  // Only a bare "0x" gets here with nothing left, and it counts as zero.
  if (input.empty()) return 0;
  constexpr uint64_t kCap = (uint64_t{1} << 32) + 1;
  uint64_t value = 0;
  for (char c : input) {
    int digit;
    if (radix == 16) {
      if (!is_ascii_hex_digit(c)) return std::nullopt;
      digit = hex_digit_value(c);
    } else {
      if (!is_ascii_digit(c) || c - '0' >= radix) return std::nullopt;
      digit = c - '0';
    }
    value = value * radix + digit;
    // Capping after each digit keeps the next multiplication within 64 bits however long the input
    // is, while later characters are still checked.
    if (value > kCap) value = kCap;
  }
  return value;
}

Fault parse_opaque_host(std::string_view input, std::string& out) {
  for (char c : input) {
    if (is_forbidden_host_code_point(static_cast<unsigned char>(c)))
      return "host-invalid-code-point";
  }
  append_percent_encoded(out, input, EncodeSet::kC0Control);
  return nullptr;
}

}  // namespace

bool ends_in_a_number(std::string_view input) {
  // Strictly split on '.'; a single trailing empty part is ignored.
  if (!input.empty() && input.back() == '.') {
    if (input.size() == 1) return false;
    input.remove_suffix(1);
  }
  size_t dot = input.rfind('.');
  std::string_view last = dot == std::string_view::npos ? input : input.substr(dot + 1);
  if (!last.empty()) {
    bool all_digits = true;
    for (char c : last) all_digits = all_digits && is_ascii_digit(c);
    // Digits alone are enough, even when they are no valid number: "08" is bad octal, yet it must
    // reach parse_ipv4 and fail there instead of passing as a domain name.
    if (all_digits) return true;
  }
  return parse_ipv4_number(last).has_value();
}

Fault parse_ipv4(std::string_view input, uint32_t& address) {
  uint64_t numbers[4];
  size_t count = 0;
  // A trailing '.' gives an empty last part, which is dropped (when it is not the only part).
  if (!input.empty() && input.back() == '.') input.remove_suffix(1);
  size_t start = 0;
  while (true) {
    size_t dot = input.find('.', start);
    std::string_view part = input.substr(start, dot == std::string_view::npos ? dot : dot - start);
    // Tested before the store, so a fifth part never writes past numbers[3].
    if (count == 4) return "IPv4-too-many-parts";
    auto number = parse_ipv4_number(part);
    if (!number) return "IPv4-non-numeric-part";
    numbers[count++] = *number;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  for (size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return "IPv4-out-of-range-part";
  }
  // The last part fills all the bytes the earlier ones leave: with three parts the limit is 1 <<
  // 16, so "192.168.257" is accepted and becomes 192.168.1.1.
  const uint64_t limit = uint64_t{1} << (8 * (5 - count));
  if (numbers[count - 1] >= limit) return "IPv4-out-of-range-part";
  uint64_t ipv4 = numbers[count - 1];
  for (size_t i = 0; i + 1 < count; ++i) ipv4 += numbers[i] << (8 * (3 - i));
  address = static_cast<uint32_t>(ipv4);
  return nullptr;
}

Fault parse_ipv6(std::string_view input, std::array<uint16_t, 8>& address) {
  address.fill(0);
  int piece_index = 0;
  int compress = -1;
  size_t pointer = 0;
  const size_t n = input.size();
  // Reads past the end give -1, which no byte can equal because bytes are widened as unsigned.
  auto c_at = [&](size_t i) -> int { return i < n ? static_cast<unsigned char>(input[i]) : -1; };

  if (c_at(pointer) == ':') {
    if (c_at(pointer + 1) != ':') return "IPv6-invalid-compression";
    pointer += 2;
    ++piece_index;
    // Records the index just after the "::"; the pieces from there on are moved to the end once
    // their number is known.
    compress = piece_index;
  }
  while (c_at(pointer) != -1) {
    // Keeps every write to address below within its eight entries.
    if (piece_index == 8) return "IPv6-too-many-pieces";
    if (c_at(pointer) == ':') {
      if (compress != -1) return "IPv6-multiple-compression";
      ++pointer;
      ++piece_index;
      compress = piece_index;
      continue;
    }
    unsigned value = 0;
    size_t length = 0;
    while (length < 4 && pointer < n && is_ascii_hex_digit(input[pointer])) {
      value = value * 0x10 + hex_digit_value(input[pointer]);
      ++pointer;
      ++length;
    }
    if (c_at(pointer) == '.') {
      // An IPv4 address in the last two pieces.
      if (length == 0) return "IPv4-in-IPv6-invalid-code-point";
      // The digits were read as hexadecimal, so go back and read them again as decimal.
      pointer -= length;
      // The dotted form takes two pieces, so it can start at index 6 at the latest.
      if (piece_index > 6) return "IPv4-in-IPv6-too-many-pieces";
      int numbers_seen = 0;
      while (c_at(pointer) != -1) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (c_at(pointer) == '.' && numbers_seen < 4) {
            ++pointer;
          } else {
            return "IPv4-in-IPv6-invalid-code-point";
          }
        }
        if (pointer >= n || !is_ascii_digit(input[pointer]))
          return "IPv4-in-IPv6-invalid-code-point";
        while (pointer < n && is_ascii_digit(input[pointer])) {
          int number = input[pointer] - '0';
          if (ipv4_piece == -1) {
            ipv4_piece = number;
          } else if (ipv4_piece == 0) {
            // A second digit after a leading zero is refused, so "0" passes and "01" does not.
            return "IPv4-in-IPv6-invalid-code-point";
          } else {
            ipv4_piece = ipv4_piece * 10 + number;
          }
          if (ipv4_piece > 255) return "IPv4-in-IPv6-out-of-range-part";
          ++pointer;
        }
        // Two decimal parts share a piece: 1 and 2 give 0x0102, and the index moves on after the
        // second and fourth.
        address[piece_index] = static_cast<uint16_t>(address[piece_index] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      if (numbers_seen != 4) return "IPv4-in-IPv6-too-few-parts";
      break;
    } else if (c_at(pointer) == ':') {
      ++pointer;
      // A single ':' must be followed by something. In "1::" the second ':' is still ahead, so
      // that form passes.
      if (c_at(pointer) == -1) return "IPv6-invalid-code-point";
    } else if (c_at(pointer) != -1) {
      // A fifth hexadecimal digit also ends up here, since a piece takes at most four.
      return "IPv6-invalid-code-point";
    }
    address[piece_index] = static_cast<uint16_t>(value);
    ++piece_index;
  }
  if (compress != -1) {
    // Moves the pieces after "::" to the back, last one first. For "1::2" compress is 2 and
    // piece_index 3, so one swap exchanges entries 2 and 7 and leaves zeros between.
    int swaps = piece_index - compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    return "IPv6-too-few-pieces";
  }
  return nullptr;
}

void serialize_ipv4(uint32_t address, std::string& out) {
  for (int i = 3; i >= 0; --i) {
    out.append(std::to_string((address >> (8 * i)) & 0xFF));
    if (i != 0) out.push_back('.');
  }
}

void serialize_ipv6(const std::array<uint16_t, 8>& address, std::string& out) {
  // compress: the first of the longest runs of two or more zero pieces.
  int compress = -1, best = 1;
  for (int i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && address[j] == 0) ++j;
    // The strict comparison keeps the first of equally long runs, and best starting at 1 rules out
    // a lone zero.
    if (j - i > best) {
      best = j - i;
      compress = i;
    }
    i = j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  bool ignore0 = false;
  for (int i = 0; i < 8; ++i) {
    if (ignore0 && address[i] == 0) continue;
    ignore0 = false;
    if (compress == i) {
      // After an earlier piece one ':' is already written, so a second completes the "::"; at
      // index 0 both are needed.
      out.append(i == 0 ? "::" : ":");
      ignore0 = true;
      continue;
    }
    // Shortest lower-case hexadecimal.
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      int digit = (address[i] >> shift) & 0xF;
      // Leading zeros are skipped, but the last digit is written regardless, so a zero piece gives
      // "0".
      if (digit != 0 || started || shift == 0) {
        out.push_back(kHex[digit]);
        started = true;
      }
    }
    if (i != 7) out.push_back(':');
  }
}

Fault parse_host(std::string_view input, bool is_opaque, std::string& out) {
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return "IPv6-unclosed";
    std::array<uint16_t, 8> address;
    if (Fault f = parse_ipv6(input.substr(1, input.size() - 2), address)) return f;
    out.push_back('[');
    serialize_ipv6(address, out);
    out.push_back(']');
    return nullptr;
  }
  if (is_opaque) return parse_opaque_host(input, out);

  // domain: the UTF-8 decoding of the percent-decoded input; domain to ASCII
  // reads it as UTF-8 and treats ill-formed bytes as U+FFFD (disallowed).
  std::string domain;
  append_percent_decoded(domain, input);
  std::string ascii_domain;
  if (Fault f = domain_to_ascii(domain, ascii_domain)) return f;
  // The check has to follow decoding, which can bring in delimiters: "a%2Fb" turns into "a/b" and
  // is refused.
  for (char c : ascii_domain) {
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(c)))
      return "domain-invalid-code-point";
  }
  if (ends_in_a_number(ascii_domain)) {
    uint32_t address;
    // From here on a bad address is a fault and does not fall back to a domain name.
    if (Fault f = parse_ipv4(ascii_domain, address)) return f;
    serialize_ipv4(address, out);
    return nullptr;
  }
  out.append(ascii_domain);
  return nullptr;
}

}  // namespace kestu::url::detail
