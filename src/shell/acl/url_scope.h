// The opener's web-address test over scope values {"url": PATTERN}.
#pragma once

#include <string_view>

#include "base/result.h"
#include "shell/acl/access.h"

namespace kestu::shell {

// Deny values of the command scope and of the group's global scope first (any
// match refuses), then the allow values (the first match admits). Refusal:
// "Not allowed to open url " + url.
Status check_url_scope(const ScopePair* command_scope, const ScopePair* global_scope,
                       std::string_view url);

// The same against the table: the entries' command scopes and the global scope of group.
Status check_url_access(const AccessTable& table, const std::vector<AccessEntry>& entries,
                        std::string_view group, std::string_view url);

}  // namespace kestu::shell
