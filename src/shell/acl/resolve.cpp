/*
 * Reads manifests and a capability from JSON and flattens them into one table that can be searched
 * by command key. Expansion first walks the capability's references down to distinct rules; each
 * rule is then turned into entries, one for the local origin and one per remote pattern, filed
 * under every command it allows or denies. Scope values travel apart from the entries: numbered
 * when they belong to a rule with commands, pooled by group otherwise. The first error ends the
 * work and no partial table is returned.
 */
#include "shell/acl/resolve.h"

#include <set>
#include <utility>

namespace kestu::shell {
namespace {

// "GROUP:ID" splits at its last colon (group keys hold colons, identifiers none);
// a bare identifier belongs to the group it is written in.
std::pair<std::string, std::string> split_reference(std::string_view reference,
                                                    std::string_view own_group) {
  // Example: "core:window:allow-close" gives group "core:window" and id "allow-close"; splitting
  // at the first colon would give group "core".
  auto colon = reference.rfind(':');
  if (colon == std::string_view::npos) return {std::string(own_group), std::string(reference)};
  return {std::string(reference.substr(0, colon)), std::string(reference.substr(colon + 1))};
}

// Walks references depth first and gathers each rule once, however many sets lead to it. It keeps
// pointers into the manifests, so these must outlive it and stay unchanged meanwhile.
class Expansion {
 public:
  explicit Expansion(const AccessManifests& manifests) : manifests_(manifests) {}

  // The id is tried as the default set, then as a rule, then as a named set, so an earlier kind
  // hides a later one of the same name. After a failure the rules gathered so far remain, and the
  // caller drops the whole expansion.
  Status expand(const std::string& group, const std::string& id) {
    auto manifest = manifests_.find(group);
    if (manifest == manifests_.end()) return fail("unknown command group " + group);
    const RuleSet* set = nullptr;
    if (id == manifest->second.default_set.identifier) {
      set = &manifest->second.default_set;
    } else if (auto rule = manifest->second.rules.find(id); rule != manifest->second.rules.end()) {
      // insert reports whether the pair is new; without this test a rule reached through two sets
      // would add its entries and scope values twice.
      if (seen_rules_.insert({group, id}).second) rules_.emplace_back(group, &rule->second);
      return {};
    } else if (auto named = manifest->second.sets.find(id); named != manifest->second.sets.end()) {
      set = &named->second;
    } else {
      return fail("unknown rule " + group + ":" + id);
    }
    // A set met again adds nothing, which also ends any cycle between sets.
    if (!seen_sets_.insert({group, id}).second) return {};
    for (const std::string& member : set->members) {
      auto [member_group, member_id] = split_reference(member, group);
      KESTU_TRY_VOID(expand(member_group, member_id));
    }
    return {};
  }

  // Rules in the order they were first reached, with their groups.
  const std::vector<std::pair<std::string, const AccessRule*>>& rules() const { return rules_; }

 private:
  const AccessManifests& manifests_;
  std::set<std::pair<std::string, std::string>> seen_rules_;
  std::set<std::pair<std::string, std::string>> seen_sets_;
  std::vector<std::pair<std::string, const AccessRule*>> rules_;
};

void append(ScopeValues& to, const std::optional<ScopeValues>& from) {
  if (from) to.insert(to.end(), from->begin(), from->end());
}

std::string rule_name(std::string_view prefix, std::string_view command) {
  std::string name(prefix);
  for (char c : command) name.push_back(c == '_' ? '-' : c);
  return name;
}

// A missing field reads as an empty list, while a field of the wrong type or with one wrong item
// fails the whole read. The argument where only labels the message.
Result<std::vector<std::string>> string_list(const Json& object, const char* field,
                                             std::string_view where) {
  std::vector<std::string> out;
  auto it = object.find(field);
  if (it == object.end()) return out;
  if (!it->is_array()) return fail(std::string(where) + ": \"" + field + "\" is not a list");
  for (const Json& item : *it) {
    if (!item.is_string())
      return fail(std::string(where) + ": \"" + field + "\" holds a non-text value");
    out.push_back(item.get<std::string>());
  }
  return out;
}

Result<ScopeValues> value_list(const Json& object, const char* field, std::string_view where) {
  auto it = object.find(field);
  if (it == object.end()) return ScopeValues{};
  if (!it->is_array()) return fail(std::string(where) + ": \"" + field + "\" is not a list");
  return ScopeValues(it->begin(), it->end());
}

Result<AccessManifest> manifest_from_json(const Json& json) {
  if (!json.is_object() || !json.contains("group") || !json["group"].is_string())
    return fail("access manifest without a group key");
  AccessManifest manifest;
  manifest.group = json["group"].get<std::string>();
  const std::string& where = manifest.group;
  auto commands = KESTU_TRY(string_list(json, "commands", where));
  std::vector<std::string> allow_rules;
  for (const std::string& command : commands) {
    AccessRule allow{.identifier = rule_name("allow-", command), .allowed_commands = {command}};
    AccessRule deny{.identifier = rule_name("deny-", command), .denied_commands = {command}};
    allow_rules.push_back(allow.identifier);
    // Compares the rule names, not the commands: "set_title" and "set-title" both give
    // "allow-set-title", so the second is refused. The deny names collide exactly when the allow
    // names do, hence one test.
    if (manifest.rules.count(allow.identifier))
      return fail(where + ": command " + command + " listed twice");
    manifest.rules.emplace(allow.identifier, std::move(allow));
    manifest.rules.emplace(deny.identifier, std::move(deny));
  }
  if (auto scoped = json.find("scope_rules"); scoped != json.end()) {
    if (!scoped->is_object()) return fail(where + ": \"scope_rules\" is not an object");
    for (const auto& [id, body] : scoped->items()) {
      if (!body.is_object()) return fail(where + ": scope rule " + id + " is not an object");
      AccessRule rule{.identifier = id};
      // The optional is set just when the field is present, so an empty list still counts as a
      // scope.
      if (body.contains("allow")) rule.scope_allow = KESTU_TRY(value_list(body, "allow", where));
      if (body.contains("deny")) rule.scope_deny = KESTU_TRY(value_list(body, "deny", where));
      // emplace leaves an existing rule in place, so a scope rule named like a command's rule, say
      // "allow-close", is an error and not a replacement.
      if (!manifest.rules.emplace(id, std::move(rule)).second)
        return fail(where + ": rule " + id + " defined twice");
    }
  }
  manifest.default_set.identifier = "default";
  auto defaults = json.find("default");
  // "all" covers the commands' allow rules only; scope rules must be named by a reference to take
  // effect. A missing field leaves the default set empty, and any other text fails as not a list.
  if (defaults != json.end() && *defaults == "all") {
    manifest.default_set.members = std::move(allow_rules);
  } else {
    manifest.default_set.members = KESTU_TRY(string_list(json, "default", where));
  }
  return manifest;
}

}  // namespace

Result<AccessTable> resolve_capability(const AccessManifests& manifests,
                                       const Capability& capability) {
  Expansion expansion(manifests);
  for (const std::string& reference : capability.rules) {
    // There is no surrounding group here, so a bare "allow-close" comes back with an empty group
    // and is refused.
    auto [group, id] = split_reference(reference, "");
    if (group.empty()) return fail("capability rule " + reference + " names no group");
    KESTU_TRY_VOID(expansion.expand(group, id));
  }

  AccessTable table;
  std::uint64_t next_scope = 0;
  for (const auto& [group, rule] : expansion.rules()) {
    bool has_commands = !rule->allowed_commands.empty() || !rule->denied_commands.empty();
    bool has_scope = rule->scope_allow || rule->scope_deny;
    // Stays empty for a rule without scope; 0 is a valid number, the first one given out.
    std::optional<std::uint64_t> scope;
    if (has_scope && !has_commands) {
      // global_scopes is keyed by the full group name, "core:" included, unlike the command keys.
      ScopePair& global = table.global_scopes[group];
      append(global.allow, rule->scope_allow);
      append(global.deny, rule->scope_deny);
    } else if (has_scope) {
      scope = next_scope++;
      ScopePair& own = table.command_scopes[*scope];
      append(own.allow, rule->scope_allow);
      append(own.deny, rule->scope_deny);
    }
    // One entry per origin, shared by all commands of the rule. With local false and no remote
    // addresses the list is empty, and the commands then get keys whose lists match no call.
    std::vector<AccessEntry> entries;
    if (capability.local)
      entries.push_back({.local = true,
                         .windows = capability.windows,
                         .webviews = capability.webviews,
                         .scope = scope});
    for (const std::string& pattern : capability.remote_urls)
      entries.push_back({.local = false,
                         .remote_pattern = pattern,
                         .windows = capability.windows,
                         .webviews = capability.webviews,
                         .scope = scope});
    for (const std::string& command : rule->allowed_commands) {
      // Appended, since several rules may name the same command; each keeps its own entries and
      // scope number.
      auto& list = table.allowed[command_key(group, command)];
      list.insert(list.end(), entries.begin(), entries.end());
    }
    for (const std::string& command : rule->denied_commands) {
      auto& list = table.denied[command_key(group, command)];
      list.insert(list.end(), entries.begin(), entries.end());
    }
  }
  for (const ScopeGrant& grant : capability.scopes) {
    if (!manifests.count(grant.group)) return fail("unknown command group " + grant.group);
    ScopePair& global = table.global_scopes[grant.group];
    global.allow.insert(global.allow.end(), grant.allow.begin(), grant.allow.end());
    global.deny.insert(global.deny.end(), grant.deny.begin(), grant.deny.end());
  }
  return table;
}

Result<AccessManifests> manifests_from_json(const Json& json) {
  auto groups = json.is_object() ? json.find("groups") : json.end();
  if (groups == json.end() || !groups->is_array()) return fail("access manifests: no group list");
  AccessManifests manifests;
  for (const Json& item : *groups) {
    auto manifest = KESTU_TRY(manifest_from_json(item));
    // Copied before the call, which moves the manifest while also needing its key.
    std::string group = manifest.group;
    if (!manifests.emplace(group, std::move(manifest)).second)
      return fail("access manifests: group " + group + " given twice");
  }
  return manifests;
}

Result<Capability> capability_from_json(const Json& json) {
  if (!json.is_object()) return fail("capability is not an object");
  constexpr std::string_view where = "capability";
  Capability capability;
  capability.windows = KESTU_TRY(string_list(json, "windows", where));
  capability.webviews = KESTU_TRY(string_list(json, "webviews", where));
  capability.remote_urls = KESTU_TRY(string_list(json, "remote_urls", where));
  capability.rules = KESTU_TRY(string_list(json, "rules", where));
  auto local = json.find("local");
  if (local != json.end() && !local->is_boolean())
    return fail("capability: \"local\" is not a boolean");
  // A missing "local" reads as false: the program's own pages are covered only when the capability
  // says so.
  capability.local = local != json.end() && local->get<bool>();
  if (auto scopes = json.find("scopes"); scopes != json.end()) {
    if (!scopes->is_array()) return fail("capability: \"scopes\" is not a list");
    for (const Json& item : *scopes) {
      if (!item.is_object() || !item.contains("group") || !item["group"].is_string())
        return fail("capability: a scope without a group");
      ScopeGrant grant{.group = item["group"].get<std::string>()};
      grant.allow = KESTU_TRY(value_list(item, "allow", where));
      grant.deny = KESTU_TRY(value_list(item, "deny", where));
      capability.scopes.push_back(std::move(grant));
    }
  }
  return capability;
}

std::size_t rule_count(const AccessManifests& manifests) {
  std::size_t count = 0;
  for (const auto& [group, manifest] : manifests) count += manifest.rules.size();
  return count;
}

}  // namespace kestu::shell
