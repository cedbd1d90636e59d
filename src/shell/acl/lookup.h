// The gate's lookup: which entries of the table let this call through.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "shell/acl/access.h"
#include "shell/invoke.h"

namespace kestu::shell {

// Nothing when a denied entry matches the origin, or no allowed entry under key
// matches both the origin and the web-view label (tried first) or window label.
std::optional<std::vector<AccessEntry>> lookup_access(const AccessTable& table,
                                                      std::string_view key,
                                                      std::string_view window_label,
                                                      std::string_view webview_label,
                                                      const CallOrigin& origin);

}  // namespace kestu::shell
