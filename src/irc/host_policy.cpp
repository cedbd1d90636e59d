/*
 * Brings the requested host into one normal form and judges it without any network access. The
 * checks expect the output of normalize_host, since they compare lower-case text without trailing
 * dots.
 */
#include "irc/host_policy.h"

#include "irc/ip_address.h"
#include "irc/utf8.h"

namespace kestu::irc {

// " Example.ORG.. " becomes "example.org". White space is trimmed only once, before the dots, so
// "a. ." becomes "a. " and check_host_form then refuses it.
std::string normalize_host(std::string_view host) {
  std::string_view trimmed = trim_unicode_white_space(host);
  while (!trimmed.empty() && trimmed.back() == '.') trimmed.remove_suffix(1);
  std::string out(trimmed);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

Status check_host_form(std::string_view normalized) {
  if (normalized.empty()) return fail(kHostInvalid);
  for (std::size_t pos = 0; pos < normalized.size();) {
    const Utf8Char ch = read_utf8_char(normalized, pos);
    // Bytes that are not UTF-8 cannot come from a JSON text; refuse them too.
    if (!ch.valid || is_unicode_white_space(ch.code_point) || is_control_char(ch.code_point)) {
      return fail(kHostInvalid);
    }
    pos += ch.length;
  }
  return {};
}

bool is_local_name(std::string_view normalized) {
  // The dot in the suffix matters: "a.localhost" matches, "mylocalhost" does not.
  return normalized == "localhost" || normalized.ends_with(".localhost");
}

Status check_local_name(std::string_view normalized) {
  if (is_local_name(normalized)) return fail(kHostBlocked);
  return {};
}

// Brackets need not pair up, and the result is a view into the caller's text.
std::string_view strip_brackets(std::string_view host) {
  while (!host.empty() && (host.front() == '[' || host.front() == ']')) host.remove_prefix(1);
  while (!host.empty() && (host.back() == '[' || host.back() == ']')) host.remove_suffix(1);
  return host;
}

Status check_address_literal(std::string_view normalized) {
  const auto address = parse_ip_literal(strip_brackets(normalized));
  if (address && is_blocked_addr(*address)) return fail(kHostBlocked);
  return {};
}

}  // namespace kestu::irc
