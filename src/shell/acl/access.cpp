#include "shell/acl/access.h"

namespace kestu::shell {

std::string command_key(std::string_view group, std::string_view command) {
  constexpr std::string_view kCorePrefix = "core:";
  if (group.substr(0, kCorePrefix.size()) == kCorePrefix) group.remove_prefix(kCorePrefix.size());
  std::string key = "plugin:";
  key.append(group).append("|").append(command);
  return key;
}

bool wildcard_match(std::string_view pattern, std::string_view text) {
  // Greedy with one backtrack point: the last `*` seen absorbs one more
  // character whenever the literal part after it fails.
  std::size_t p = 0, t = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace kestu::shell
