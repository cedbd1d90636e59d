/*
 * Decides a call in two passes over the table: the denied entries under the key, by origin alone,
 * then the allowed ones, by origin and label. What comes back is a copy of the matching entries,
 * whose scope numbers lead on to the command scopes.
 */
#include "shell/acl/lookup.h"

#include <algorithm>

namespace kestu::shell {
namespace {

bool origin_matches(const AccessEntry& entry, const CallOrigin& origin) {
  if (origin.kind == OriginKind::Local) return entry.local;
  return !entry.local && wildcard_match(entry.remote_pattern, origin.url);
}

// An empty pattern list matches no label, so an entry needs a pattern in at least one of its two
// lists to admit a call.
bool any_matches(const std::vector<std::string>& patterns, std::string_view label) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const std::string& p) { return wildcard_match(p, label); });
}

}  // namespace

std::optional<std::vector<AccessEntry>> lookup_access(const AccessTable& table,
                                                      std::string_view key,
                                                      std::string_view window_label,
                                                      std::string_view webview_label,
                                                      const CallOrigin& origin) {
  // A deny wins over any allow; labels play no part in it.
  if (auto denied = table.denied.find(key); denied != table.denied.end()) {
    for (const AccessEntry& entry : denied->second)
      if (origin_matches(entry, origin)) return std::nullopt;
  }
  auto allowed = table.allowed.find(key);
  if (allowed == table.allowed.end()) return std::nullopt;
  std::vector<AccessEntry> matched;
  for (const AccessEntry& entry : allowed->second) {
    if (!origin_matches(entry, origin)) continue;
    if (any_matches(entry.webviews, webview_label) || any_matches(entry.windows, window_label))
      matched.push_back(entry);
  }
  // An engaged result is thus never an empty list.
  if (matched.empty()) return std::nullopt;
  return matched;
}

}  // namespace kestu::shell
