// Turns the bytes handed to the parser into the code point string it runs on.
#pragma once

#include <string>
#include <string_view>

namespace kestu::url::detail {

// Appends `bytes` to `out` with every maximal invalid UTF-8 subpart replaced
// by U+FFFD, exactly as the Encoding Standard's UTF-8 decoder does.
void append_utf8_repaired(std::string& out, std::string_view bytes);

// Returns the parser's input for `raw`: UTF-8 repaired, leading and trailing
// C0 control or space removed, every ASCII tab or newline removed. Uses
// `scratch` only when the result differs from a slice of `raw`.
std::string_view prepare_input(std::string_view raw, std::string& scratch);

}  // namespace kestu::url::detail
