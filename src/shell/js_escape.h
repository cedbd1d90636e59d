// The one escaper for text that goes into a JavaScript source.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "shell/json.h"

namespace kestu::shell {

// value as a JSON text that is also a safe JavaScript literal: every
// non-ASCII character, U+2028 and U+2029 among them, is written \uXXXX, and
// "<", ">" and "&" too, so no page-supplied text can end the literal, the
// script or an enclosing HTML element. Invalid UTF-8 becomes U+FFFD. Fails
// only for a value nested deeper than the JSON writer takes (shell/json_io.h).
Result<std::string> js_json_literal(const Json& value);

// text as such a literal, a JSON string; never fails.
std::string js_string_literal(std::string_view text);

}  // namespace kestu::shell
