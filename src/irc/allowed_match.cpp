/*
 * Looks a requested server up in the allowlist and turns a miss into an error; an empty list
 * permits nothing.
 */
#include "irc/allowed.h"
#include "irc/host_policy.h"

namespace kestu::irc {

bool allowlist_matches(const std::vector<Permitido>& allowed, std::string_view normalized_host,
                       std::uint16_t port, bool tls) {
  for (const Permitido& entry : allowed) {
    // Only the entry's host is normalised here, so the caller must have normalised its own.
    if (entry.port == port && entry.tls == tls && normalize_host(entry.host) == normalized_host) {
      return true;
    }
  }
  return false;
}

Status check_allowlist(const std::vector<Permitido>& allowed, std::string_view normalized_host,
                       std::uint16_t port, bool tls) {
  if (!allowlist_matches(allowed, normalized_host, port, tls)) return fail(kNetworkNotAllowed);
  return {};
}

}  // namespace kestu::irc
