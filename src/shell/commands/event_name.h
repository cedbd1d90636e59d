// What a page may name an event.
#pragma once

#include <string_view>

namespace kestu::shell::commands {

inline constexpr const char* kInvalidEventNameReason =
    "event names may hold only letters, digits, `-`, `/`, `:` and `_`, and not be empty";

// Non-empty, ASCII letters and digits, '-', '/', ':' and '_'.
constexpr bool is_valid_event_name(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '/' || c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

}  // namespace kestu::shell::commands
