#include "shell/js_escape.h"

#include <algorithm>

#include "shell/json_io.h"

namespace kestu::shell {
namespace {

// "<", ">" and "&" can only occur inside strings in a JSON text, so they can
// be rewritten wherever they appear.
std::string escape_markup(std::string text) {
  auto needs_escape = [](char c) { return c == '<' || c == '>' || c == '&'; };
  if (std::none_of(text.begin(), text.end(), needs_escape)) return text;
  std::string out;
  out.reserve(text.size() + 16);
  for (char c : text) {
    switch (c) {
      case '<':
        out += "\\u003c";
        break;
      case '>':
        out += "\\u003e";
        break;
      case '&':
        out += "\\u0026";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

Result<std::string> js_json_literal(const Json& value) {
  // Escaped ASCII writes every non-ASCII code point (U+2028 and U+2029
  // included) as \uXXXX.
  auto text = KESTU_TRY(write_json(value, JsonAscii::Escaped));
  return escape_markup(std::move(text));
}

std::string js_string_literal(std::string_view text) {
  // A string has no depth: writing it cannot fail.
  return escape_markup(write_json(Json(std::string(text)), JsonAscii::Escaped).value());
}

}  // namespace kestu::shell
