#include "url/input.h"

namespace kestu::url::detail {
namespace {

bool is_c0_control_or_space(char c) {
  return static_cast<unsigned char>(c) <= 0x20;
}
bool is_tab_or_newline(char c) {
  return c == '\t' || c == '\n' || c == '\r';
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence at `s[i]`, or 0 when it starts an
// invalid subpart. `*subpart` gets the length of that subpart (at least 1).
size_t valid_sequence_length(std::string_view s, size_t i, size_t* subpart) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  size_t needed;
  unsigned char lower = 0x80, upper = 0xBF;
  if (b0 <= 0x7F) return 1;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    needed = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    needed = 2;
    if (b0 == 0xE0) lower = 0xA0;
    if (b0 == 0xED) upper = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    needed = 3;
    if (b0 == 0xF0) lower = 0x90;
    if (b0 == 0xF4) upper = 0x8F;
  } else {
    *subpart = 1;
    return 0;
  }
  size_t seen = 0;
  while (seen < needed) {
    size_t j = i + 1 + seen;
    if (j >= s.size()) break;
    const auto b = static_cast<unsigned char>(s[j]);
    if (b < lower || b > upper) break;
    lower = 0x80;
    upper = 0xBF;
    ++seen;
  }
  if (seen == needed) return needed + 1;
  // The decoder emits one U+FFFD for the lead byte and the continuation bytes
  // it accepted, then looks at the offending byte afresh.
  *subpart = seen + 1;
  return 0;
}

bool is_valid_utf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    size_t subpart = 0;
    size_t n = valid_sequence_length(s, i, &subpart);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

}  // namespace

void append_utf8_repaired(std::string& out, std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    size_t subpart = 0;
    size_t n = valid_sequence_length(bytes, i, &subpart);
    if (n == 0) {
      out.append(kReplacement);
      i += subpart;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
}

std::string_view prepare_input(std::string_view raw, std::string& scratch) {
  // One pass finds out whether the slow paths are needed at all.
  bool non_ascii = false, tab_or_newline = false;
  for (char c : raw) {
    non_ascii |= static_cast<unsigned char>(c) >= 0x80;
    tab_or_newline |= is_tab_or_newline(c);
  }
  std::string_view input = raw;
  if (non_ascii && !is_valid_utf8(input)) {
    scratch.clear();
    append_utf8_repaired(scratch, input);
    input = scratch;
  }
  // Strip leading and trailing C0 control or space.
  size_t begin = 0, end = input.size();
  while (begin < end && is_c0_control_or_space(input[begin])) ++begin;
  while (end > begin && is_c0_control_or_space(input[end - 1])) --end;
  input = input.substr(begin, end - begin);
  // Remove all ASCII tab or newline.
  if (!tab_or_newline) return input;
  std::string cleaned;
  cleaned.reserve(input.size());
  for (char c : input) {
    if (!is_tab_or_newline(c)) cleaned.push_back(c);
  }
  scratch = std::move(cleaned);
  return scratch;
}

}  // namespace kestu::url::detail
