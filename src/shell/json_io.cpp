#include "shell/json_io.h"

#include <utility>
#include <vector>

namespace kestu::shell {

std::string too_deep_text(std::size_t max_depth) {
  return "nested more than " + std::to_string(max_depth) + " levels deep";
}

bool json_depth_within(const Json& value, std::size_t max_depth) {
  if (!value.is_structured()) return true;
  if (max_depth == 0) return false;
  // One entry per open level: the stack never holds more than max_depth.
  std::vector<std::pair<Json::const_iterator, Json::const_iterator>> open;
  open.emplace_back(value.cbegin(), value.cend());
  while (!open.empty()) {
    auto& [next, end] = open.back();
    if (next == end) {
      open.pop_back();
      continue;
    }
    const Json& child = *next;
    ++next;
    if (!child.is_structured()) continue;
    if (open.size() == max_depth) return false;
    open.emplace_back(child.cbegin(), child.cend());
  }
  return true;
}

namespace {

// Whether the arrays and objects written in text nest no deeper than
// max_depth. Exact for valid JSON; for anything else the reader fails anyway.
bool text_depth_within(std::string_view text, std::size_t max_depth) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > max_depth) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return true;
}

}  // namespace

Result<Json> read_json(std::string_view text, std::size_t max_depth) {
  // Measured on the text first, so a value too deep is never built.
  if (!text_depth_within(text, max_depth)) return fail(too_deep_text(max_depth));
  Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return fail("not valid JSON");
  return value;
}

Result<std::string> write_json(const Json& value, JsonAscii ascii) {
  if (!json_depth_within(value)) return fail(too_deep_text());
  return value.dump(-1, ' ', ascii == JsonAscii::Escaped, Json::error_handler_t::replace);
}

}  // namespace kestu::shell
