// Turns manifests and a capability into the access table, and reads both
// from their JSON form.
#pragma once

#include "base/result.h"
#include "shell/acl/access.h"

namespace kestu::shell {

// Expands the capability's references down to rules (sets through their
// members, across groups) and collects their commands and scopes. An unknown
// group, rule or set is an error.
Result<AccessTable> resolve_capability(const AccessManifests& manifests,
                                       const Capability& capability);

// {"groups":[{"group":…,"commands":[…],"default":"all"|[ids],"scope_rules":{id:{"allow":[…],
// "deny":[…]}}}]}: each command gets the rules allow-NAME and deny-NAME.
Result<AccessManifests> manifests_from_json(const Json& json);

// {"windows":[…],"webviews":[…],"local":bool,"remote_urls":[…],"rules":[…],
//  "scopes":[{"group":…,"allow":[…],"deny":[…]}]}
Result<Capability> capability_from_json(const Json& json);

// Total rules over all groups.
std::size_t rule_count(const AccessManifests& manifests);

}  // namespace kestu::shell
