// Entry to the basic URL parser; Url's parse() wraps it.
#pragma once

#include <string>
#include <string_view>

#include "url/host.h"
#include "url/record.h"
#include "url/url.h"

namespace kestu::url::detail {

// Parses `raw` against `base` into `url`. `scratch` and `buffer` are working
// space the caller may reuse between calls.
Fault run_basic_parser(std::string_view raw, const Url* base, Record& url, std::string& scratch,
                       std::string& buffer);

}  // namespace kestu::url::detail
