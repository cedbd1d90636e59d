/*
 * Tests an address against pooled scope values. Both entry points gather pointers to scopes and
 * hand them to one check, which searches all deny lists before any allow list, so a deny in one
 * scope beats an allow in another. With no scopes, or only empty ones, nothing admits the address
 * and it is refused.
 */
#include "shell/acl/url_scope.h"

namespace kestu::shell {
namespace {

// A value that is not an object, or has no text under "url", matches nothing in either kind of
// list.
bool value_matches(const Json& value, std::string_view url) {
  if (!value.is_object()) return false;
  auto pattern = value.find("url");
  return pattern != value.end() && pattern->is_string() &&
         wildcard_match(pattern->get_ref<const std::string&>(), url);
}

bool any_matches(const std::vector<const ScopeValues*>& lists, std::string_view url) {
  for (const ScopeValues* list : lists)
    for (const Json& value : *list)
      if (value_matches(value, url)) return true;
  return false;
}

Status check(const std::vector<const ScopePair*>& scopes, std::string_view url) {
  std::vector<const ScopeValues*> deny, allow;
  for (const ScopePair* scope : scopes) {
    if (!scope) continue;
    deny.push_back(&scope->deny);
    allow.push_back(&scope->allow);
  }
  if (!any_matches(deny, url) && any_matches(allow, url)) return {};
  return fail("Not allowed to open url " + std::string(url));
}

}  // namespace

Status check_url_scope(const ScopePair* command_scope, const ScopePair* global_scope,
                       std::string_view url) {
  return check({command_scope, global_scope}, url);
}

// Here group is the full key of global_scopes, with any leading "core:".
Status check_url_access(const AccessTable& table, const std::vector<AccessEntry>& entries,
                        std::string_view group, std::string_view url) {
  std::vector<const ScopePair*> scopes;
  for (const AccessEntry& entry : entries) {
    if (!entry.scope) continue;
    if (auto it = table.command_scopes.find(*entry.scope); it != table.command_scopes.end())
      scopes.push_back(&it->second);
  }
  if (auto it = table.global_scopes.find(group); it != table.global_scopes.end())
    scopes.push_back(&it->second);
  return check(scopes, url);
}

}  // namespace kestu::shell
