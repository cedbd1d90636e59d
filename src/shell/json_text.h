// The text of one member of a JSON object, exactly as it was written. A parsed
// Json keeps only the last of a key given twice, so a reader that must refuse
// such a key reads the member's own text instead.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "shell/json.h"

namespace kestu::shell {
namespace json_text_detail {

inline constexpr std::size_t kEnd = std::string_view::npos;

inline bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

inline std::size_t skip_space(std::string_view t, std::size_t i) {
  while (i < t.size() && is_space(t[i])) ++i;
  return i;
}

// Just past the string that opens at i, or kEnd when it is not closed.
inline std::size_t skip_string(std::string_view t, std::size_t i) {
  for (++i; i < t.size(); ++i) {
    if (t[i] == '\\') {
      ++i;
    } else if (t[i] == '"') {
      return i + 1;
    }
  }
  return kEnd;
}

// Just past the value that starts at i, or kEnd.
inline std::size_t skip_value(std::string_view t, std::size_t i) {
  if (i >= t.size()) return kEnd;
  if (t[i] == '"') return skip_string(t, i);
  if (t[i] != '{' && t[i] != '[') {
    // A number or a literal runs to the next delimiter.
    while (i < t.size() && t[i] != ',' && t[i] != '}' && t[i] != ']' && !is_space(t[i])) ++i;
    return i;
  }
  std::size_t depth = 0;
  while (i < t.size()) {
    const char c = t[i];
    if (c == '"') {
      i = skip_string(t, i);
      if (i == kEnd) return kEnd;
      continue;
    }
    if (c == '{' || c == '[') {
      ++depth;
    } else if ((c == '}' || c == ']') && --depth == 0) {
      return i + 1;
    }
    ++i;
  }
  return kEnd;
}

// Whether the quoted key token names key; escapes are decoded as JSON does.
inline bool key_is(std::string_view token, std::string_view key) {
  const std::string_view inner = token.substr(1, token.size() - 2);
  if (inner.find('\\') == std::string_view::npos) return inner == key;
  const Json decoded = Json::parse(token, nullptr, /*allow_exceptions=*/false);
  return decoded.is_string() && decoded.get_ref<const std::string&>() == key;
}

}  // namespace json_text_detail

// The value text of member key of the object written in text, spaces around
// it excluded. Of a key given more than once, the last, as the parsed value
// keeps it. nullopt when text is not an object or has no such member. text is
// meant to be valid JSON (already parsed); anything else only answers nullopt.
inline std::optional<std::string_view> json_member_text(std::string_view text,
                                                        std::string_view key) {
  using namespace json_text_detail;
  std::size_t i = skip_space(text, 0);
  if (i >= text.size() || text[i] != '{') return std::nullopt;
  i = skip_space(text, i + 1);
  if (i < text.size() && text[i] == '}') return std::nullopt;
  std::optional<std::string_view> found;
  while (i < text.size() && text[i] == '"') {
    const std::size_t key_end = skip_string(text, i);
    if (key_end == kEnd) return std::nullopt;
    const std::string_view token = text.substr(i, key_end - i);
    i = skip_space(text, key_end);
    if (i >= text.size() || text[i] != ':') return std::nullopt;
    i = skip_space(text, i + 1);
    const std::size_t value_end = skip_value(text, i);
    if (value_end == kEnd || value_end == i) return std::nullopt;
    if (key_is(token, key)) found = text.substr(i, value_end - i);
    i = skip_space(text, value_end);
    if (i < text.size() && text[i] == '}') return found;
    if (i >= text.size() || text[i] != ',') return std::nullopt;
    i = skip_space(text, i + 1);
  }
  return std::nullopt;
}

}  // namespace kestu::shell
