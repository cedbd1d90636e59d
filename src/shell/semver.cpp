/*
 * Turns version text into a SemVer, writes it back and orders two of them by precedence. Parsing
 * works from the right end: it cuts off build metadata first, then the pre-release, and reads what
 * remains as three numbers. Identifiers are kept as text, so compare_identifier decides at
 * comparison time whether they count as numbers. It relies on parse having refused leading zeros
 * there.
 */
#include "shell/semver.h"

#include <charconv>

namespace kestu::shell {
namespace {

// Empty text is not a number, so a missing part as in "1..3" fails here.
bool is_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool is_identifier(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    bool ok =
        (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    if (!ok) return false;
  }
  return true;
}

// A numeric part: digits only, no leading zero unless it is "0".
Result<std::uint64_t> parse_number(std::string_view s, std::string_view what) {
  if (!is_digits(s)) return fail("invalid version: " + std::string(what) + " is not a number");
  if (s.size() > 1 && s[0] == '0')
    return fail("invalid version: " + std::string(what) + " has a leading zero");
  std::uint64_t value = 0;
  // The text is known to be all digits, so the failure left is overflow: 18446744073709551615
  // still fits, one more does not.
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size())
    return fail("invalid version: " + std::string(what) + " is too large");
  return value;
}

std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = s.find('.', start);
    // On the last part dot is npos; the count is then larger than what remains and substr stops at
    // the end. Empty text yields one empty part, which the callers' checks refuse.
    parts.push_back(s.substr(start, dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts;
}

std::string join_dots(const std::vector<std::string>& parts) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += '.';
    out += parts[i];
  }
  return out;
}

// Identifiers of a pre-release compare numerically when both are numeric,
// numeric ones rank below alphanumeric ones, others compare as ASCII.
std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
  bool an = is_digits(a), bn = is_digits(b);
  if (an && bn) {
    // Without leading zeros the longer run of digits is the larger number, so "10" ranks above
    // "9", and numbers too long for 64 bits still compare correctly.
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a.compare(b) <=> 0;
  }
  if (an) return std::strong_ordering::less;
  if (bn) return std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

}  // namespace

Result<SemVer> SemVer::parse(std::string_view text) {
  SemVer v;
  std::string_view core = text;
  // The '+' has to be cut before looking for '-', because build metadata may itself contain
  // dashes: "1.0.0+a-b" has no pre-release.
  if (auto plus = core.find('+'); plus != std::string_view::npos) {
    for (auto id : split_dots(core.substr(plus + 1))) {
      if (!is_identifier(id)) return fail("invalid version: bad build metadata");
      v.build.emplace_back(id);
    }
    core = core.substr(0, plus);
  }
  // Only the first dash separates; later ones belong to the identifiers, so "1.0.0-a-b" has the
  // single identifier "a-b".
  if (auto dash = core.find('-'); dash != std::string_view::npos) {
    for (auto id : split_dots(core.substr(dash + 1))) {
      if (!is_identifier(id)) return fail("invalid version: bad pre-release identifier");
      if (is_digits(id) && id.size() > 1 && id[0] == '0')
        return fail("invalid version: pre-release number has a leading zero");
      v.pre_release.emplace_back(id);
    }
    core = core.substr(0, dash);
  }
  auto numbers = split_dots(core);
  if (numbers.size() != 3) return fail("invalid version: expected MAJOR.MINOR.PATCH");
  v.major = KESTU_TRY(parse_number(numbers[0], "major"));
  v.minor = KESTU_TRY(parse_number(numbers[1], "minor"));
  v.patch = KESTU_TRY(parse_number(numbers[2], "patch"));
  return v;
}

std::string SemVer::to_string() const {
  std::string out =
      std::to_string(major) + '.' + std::to_string(minor) + '.' + std::to_string(patch);
  if (!pre_release.empty()) out += '-' + join_dots(pre_release);
  if (!build.empty()) out += '+' + join_dots(build);
  return out;
}

std::strong_ordering operator<=>(const SemVer& a, const SemVer& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  if (auto c = a.patch <=> b.patch; c != 0) return c;
  // A release ranks above any of its pre-releases.
  if (a.pre_release.empty() != b.pre_release.empty())
    return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  std::size_t n = std::min(a.pre_release.size(), b.pre_release.size());
  for (std::size_t i = 0; i < n; ++i)
    if (auto c = compare_identifier(a.pre_release[i], b.pre_release[i]); c != 0) return c;
  // All shared identifiers are equal here, so the longer list ranks higher: "1.0.0-alpha" comes
  // before "1.0.0-alpha.1".
  return a.pre_release.size() <=> b.pre_release.size();
}

}  // namespace kestu::shell
