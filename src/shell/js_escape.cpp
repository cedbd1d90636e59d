#include "shell/js_escape.h"

#include <algorithm>

namespace kestu::shell {

std::string js_json_literal(const Json& value) {
  // ensure_ascii writes every non-ASCII code point (U+2028 and U+2029
  // included) as \uXXXX. "<", ">" and "&" can only occur inside strings in a
  // JSON text, so they can be rewritten wherever they appear.
  std::string text = value.dump(-1, ' ', true, Json::error_handler_t::replace);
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

}  // namespace kestu::shell
