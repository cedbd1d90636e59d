// From the path of a custom-scheme request to the asset key it names.
#pragma once

#include <string>
#include <string_view>

namespace kestu::shell {

// `path` is the request URI's path (no query, no fragment), still
// percent-encoded. One trailing "/" is dropped, the rest percent-decoded
// (bytes that are not UTF-8 become U+FFFD), one leading "/" dropped; "/" and
// "\" both separate segments and empty segments are skipped. An empty path
// names "index.html". The key is "/" + the segments joined by "/".
std::string request_path_to_key(std::string_view path);

// Percent-decodes `text`; a "%" not followed by two hex digits stays as it is.
// The decoded bytes are read as UTF-8, each ill-formed sequence becoming one
// U+FFFD (as the WHATWG Encoding Standard's UTF-8 decoder does).
std::string percent_decode_utf8(std::string_view text);

}  // namespace kestu::shell
