// Which pages are the program's own: the one judge of a page's origin, for
// the bridge's gate and for the delivery of host events.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "shell/invoke.h"

namespace kestu::shell {

inline constexpr std::string_view kLocalOrigin = "kestu://localhost/";
inline constexpr std::string_view kDevelopmentOrigin = "http://localhost:5174/";

// Local only for the shell's own scheme under its local host, a
// "http://SCHEME.localhost/" address of another scheme the host registered
// (and, in a development build, the development server); every other address
// is remote.
CallOrigin judge_origin(std::string_view top_level_url,
                        std::span<const std::string> other_schemes = {});

}  // namespace kestu::shell
