// Shared helpers for the URL tests.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "url/url.h"

namespace kestu::url::testing {

// Parses `base` (when given), then `input` against it; nullopt on failure.
inline std::optional<std::string> href_of(const std::string& input,
                                          const std::optional<std::string>& base = std::nullopt) {
  std::optional<Url> parsed_base;
  if (base) {
    auto b = parse(*base);
    if (!b) return std::nullopt;
    parsed_base = std::move(b).value();
  }
  auto u = parse(input, parsed_base ? &*parsed_base : nullptr);
  if (!u) return std::nullopt;
  return u->href();
}

// One row of a parse table: input, optional base, expected href (nullopt: must fail).
struct Case {
  std::string input;
  std::optional<std::string> base;
  std::optional<std::string> href;
};

inline std::ostream& operator<<(std::ostream& os, const Case& c) {
  os << '<' << c.input << '>';
  if (c.base) os << " against <" << *c.base << '>';
  return os;
}

}  // namespace kestu::url::testing
