// Reading and writing JSON text that comes from or goes to outside the
// process. nlohmann's reader keeps its own stack on the heap, but copying,
// comparing, writing and most other work on a value recurse once per level
// of nesting: a page's 100,000 nested arrays would run the thread out of
// stack. So the reader and the writer here refuse a value nested past
// kMaxJsonDepth levels with a clear text. Neither throws: invalid UTF-8 in a
// text is written as U+FFFD instead of ending the process.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/result.h"
#include "shell/json.h"

namespace kestu::shell {

// Levels of arrays and objects inside one another: [] is 1, [[]] is 2, a
// number or a text is 0.
inline constexpr std::size_t kMaxJsonDepth = 128;

// "nested more than 128 levels deep"
std::string too_deep_text(std::size_t max_depth = kMaxJsonDepth);

// Whether value nests no deeper than max_depth levels. Walks the value with
// a stack of its own and stops at the first level too many.
bool json_depth_within(const Json& value, std::size_t max_depth = kMaxJsonDepth);

// text as one strict JSON value (white space around it only). Fails with
// "not valid JSON" or too_deep_text(max_depth); a value too deep is never
// built.
Result<Json> read_json(std::string_view text, std::size_t max_depth = kMaxJsonDepth);

enum class JsonAscii { Kept, Escaped };  // Escaped: every non-ASCII code point as \uXXXX

// value as compact JSON text; fails with too_deep_text() only.
Result<std::string> write_json(const Json& value, JsonAscii ascii = JsonAscii::Kept);

}  // namespace kestu::shell
