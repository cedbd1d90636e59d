// The one escaper for text that goes into a JavaScript source.
#pragma once

#include <string>

#include "shell/json.h"

namespace kestu::shell {

// value as a JSON text that is also a safe JavaScript literal: every
// non-ASCII character, U+2028 and U+2029 among them, is written \uXXXX, and
// "<", ">" and "&" too, so no page-supplied text can end the literal, the
// script or an enclosing HTML element. Invalid UTF-8 becomes U+FFFD.
std::string js_json_literal(const Json& value);

}  // namespace kestu::shell
