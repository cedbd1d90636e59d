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

Result<Json> read_json(std::string_view text, std::size_t max_depth) {
  bool too_deep = false;
  // depth is the number of arrays and objects around the one that opens.
  // The reader cannot be stopped from here; a level too deep is dropped
  // instead, so nothing deeper is ever built.
  auto bound = [&](int depth, Json::parse_event_t event, Json&) {
    const bool opens =
        event == Json::parse_event_t::array_start || event == Json::parse_event_t::object_start;
    if (opens && static_cast<std::size_t>(depth) >= max_depth) too_deep = true;
    return !too_deep;
  };
  Json value = Json::parse(text, bound, /*allow_exceptions=*/false);
  if (too_deep) return fail(too_deep_text(max_depth));
  if (value.is_discarded()) return fail("not valid JSON");
  return value;
}

Result<std::string> write_json(const Json& value, JsonAscii ascii) {
  if (!json_depth_within(value)) return fail(too_deep_text());
  return value.dump(-1, ' ', ascii == JsonAscii::Escaped, Json::error_handler_t::replace);
}

}  // namespace kestu::shell
