// Which of the shell's commands a page may call, and from where: the command
// groups' access manifests, the program's capability, and the table the
// capability resolves to. The table is the only thing the bridge's gate reads.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/json.h"

namespace kestu::shell {

using ScopeValues = std::vector<Json>;

// One named rule of a command group.
struct AccessRule {
  std::string identifier;  // unique within its group
  std::vector<std::string> allowed_commands;
  std::vector<std::string> denied_commands;
  // A rule with scope values and no commands adds them to its group's global scope.
  std::optional<ScopeValues> scope_allow;
  std::optional<ScopeValues> scope_deny;
  std::optional<std::string> description;
  std::optional<std::vector<std::string>> platforms;
  std::optional<std::string> version;
};

// A named list of rules; a member of another group is written "GROUP:ID".
struct RuleSet {
  std::string identifier;
  std::string description;
  std::vector<std::string> members;
};

struct AccessManifest {
  std::string group;  // "core:window", "notification", ...
  RuleSet default_set;
  std::map<std::string, AccessRule> rules;
  std::map<std::string, RuleSet> sets;
  std::optional<Json> global_scope_schema;
};

using AccessManifests = std::map<std::string, AccessManifest>;

// Scope values added by the capability itself to a group's global scope.
struct ScopeGrant {
  std::string group;
  ScopeValues allow;
  ScopeValues deny;
};

// A grant of rules to windows and page origins.
struct Capability {
  std::vector<std::string> windows;   // wildcard patterns over window labels
  std::vector<std::string> webviews;  // wildcard patterns over web-view labels
  bool local = false;                 // pages of the program's own origin
  std::vector<std::string> remote_urls;
  std::vector<std::string> rules;  // "GROUP:RULE" or "GROUP:SET"
  std::vector<ScopeGrant> scopes;
};

struct ScopePair {
  ScopeValues allow;
  ScopeValues deny;
};

struct AccessEntry {
  bool local = true;
  std::string remote_pattern;  // address pattern when not local
  std::vector<std::string> windows;
  std::vector<std::string> webviews;
  std::optional<std::uint64_t> scope;  // key into AccessTable::command_scopes

  friend bool operator==(const AccessEntry&, const AccessEntry&) = default;
};

// Keys are "plugin:GROUP|COMMAND", GROUP without a leading "core:".
struct AccessTable {
  std::map<std::string, std::vector<AccessEntry>, std::less<>> allowed;
  std::map<std::string, std::vector<AccessEntry>, std::less<>> denied;
  std::map<std::uint64_t, ScopePair> command_scopes;
  std::map<std::string, ScopePair, std::less<>> global_scopes;
  // When the host's own commands have a manifest they pass the gate like any other.
  bool own_command_manifest = false;
};

// "plugin:window|close" for command close of group core:window.
std::string command_key(std::string_view group, std::string_view command);

// `*` stands for any run of characters; everything else is literal.
bool wildcard_match(std::string_view pattern, std::string_view text);

}  // namespace kestu::shell
