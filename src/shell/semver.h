// Semantic versions (semver.org 2.0.0): parsed from text, compared by precedence.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace kestu::shell {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers, in order
  std::vector<std::string> build;        // build metadata; ignored by comparisons

  // "MAJOR.MINOR.PATCH[-PRE][+BUILD]", no leading "v", no surrounding spaces.
  static Result<SemVer> parse(std::string_view text);
  std::string to_string() const;

  // Precedence: build metadata does not count; a pre-release ranks below its release.
  friend std::strong_ordering operator<=>(const SemVer& a, const SemVer& b);
  friend bool operator==(const SemVer& a, const SemVer& b) { return (a <=> b) == 0; }
};

}  // namespace kestu::shell
