// Wildcards, the resolver and the gate's lookup on small hand-made manifests.
#include <gtest/gtest.h>

#include "shell/acl/lookup.h"
#include "shell/acl/resolve.h"
#include "shell/acl/url_scope.h"

namespace kestu::shell {
namespace {

TEST(WildcardMatch, LiteralsAndStars) {
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  };
  // Some rows need a star to reach past its first possible stop. In "a-b-b" against "*-b" the star
  // has to take "a-b", since stopping at the first "-b" leaves text over. "a*a" refuses "a"
  // because one character cannot serve both literals, and "a*b*c" refuses "aXcYb" because no c
  // follows the b.
  const Case cases[] = {
      {"main", "main", true},
      {"main", "mainx", false},
      {"main", "mai", false},
      {"main", "Main", false},
      {"*", "", true},
      {"*", "anything", true},
      {"", "", true},
      {"", "x", false},
      {"main-*", "main-2", true},
      {"main-*", "main", false},
      {"*-b", "a-b-b", true},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXcYb", false},
      {"https://*", "https://", true},
      {"https://*", "http://x", false},
      {"**", "x", true},
      {"a*a", "a", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(wildcard_match(c.pattern, c.text), c.match) << c.pattern << " vs " << c.text;
}

// Only the "core:" part of a group name is dropped: "core:window" becomes "plugin:window|", while
// the hyphen in "deep-link" and the underscore in "get_current" stay as they are.
TEST(CommandKey, CoreGroupsDropTheirPrefix) {
  EXPECT_EQ(command_key("core:window", "close"), "plugin:window|close");
  EXPECT_EQ(command_key("notification", "notify"), "plugin:notification|notify");
  EXPECT_EQ(command_key("deep-link", "get_current"), "plugin:deep-link|get_current");
}

// Two groups: "core:thing" with a default set reaching into "extra", and
// "extra" with a scoped command rule and a set that refers back.
AccessManifests small_manifests() {
  // The "urls" rule names no command, so its values can only belong to the group as a whole.
  // "core" has no commands of its own and merely passes on to the default set of "core:thing".
  Json json = Json::parse(R"({"groups": [
    {"group": "core:thing", "commands": ["go", "stop_now"],
     "default": ["allow-go", "extra:both"]},
    {"group": "extra", "commands": ["a", "b"],
     "scope_rules": {"urls": {"allow": [{"url": "x:*"}], "deny": [{"url": "x:bad"}]}},
     "default": "all"},
    {"group": "core", "commands": [], "default": ["core:thing:default"]}
  ]})");
  auto manifests = manifests_from_json(json);
  EXPECT_TRUE(manifests.ok()) << manifests.error();
  // The set and the rule scope are added to the parsed result by hand. They close a loop,
  // core:thing:default to extra:both and back to core:thing:default, so a resolver that followed
  // references without remembering them would not finish.
  auto& extra = manifests->at("extra");
  extra.sets["both"] = {"both", "", {"allow-a", "deny-b", "core:thing:default"}};
  extra.rules["allow-a"].scope_allow = ScopeValues{Json{{"url", "a:*"}}};
  return std::move(manifests).value();
}

// The capability reaches allow-a twice, by name and through core:default, core:thing:default and
// extra:both. The table still holds a single key for it.
TEST(ResolveCapability, ExpandsSetsAcrossGroupsOnce) {
  Capability capability{.windows = {"main"},
                        .webviews = {"view-*"},
                        .local = true,
                        .remote_urls = {"https://trusted.example/*"},
                        .rules = {"core:default", "extra:allow-a", "extra:urls"},
                        .scopes = {{.group = "extra", .allow = {Json{{"url", "y:*"}}}}}};
  auto table = resolve_capability(small_manifests(), capability);
  ASSERT_TRUE(table.ok()) << table.error();
  // go (via core:thing's default) and a; b only denied; the cycle back to
  // core:thing:default adds nothing.
  ASSERT_EQ(table->allowed.size(), 2u);
  ASSERT_TRUE(table->allowed.count("plugin:thing|go"));
  ASSERT_TRUE(table->allowed.count("plugin:extra|a"));
  ASSERT_EQ(table->denied.size(), 1u);
  ASSERT_TRUE(table->denied.count("plugin:extra|b"));
  // One rule yields an entry for local pages and another for the remote pattern. They are read by
  // position, so local before remote is part of what is checked.
  const auto& go = table->allowed.at("plugin:thing|go");
  ASSERT_EQ(go.size(), 2u);  // one local, one remote
  EXPECT_TRUE(go[0].local);
  EXPECT_FALSE(go[1].local);
  EXPECT_EQ(go[1].remote_pattern, "https://trusted.example/*");
  EXPECT_EQ(go[0].windows, std::vector<std::string>{"main"});
  EXPECT_FALSE(go[0].scope);
  // The scoped command rule gets a scope number; the command-less one and the
  // capability's own scope join the group's global scope.
  const auto& a = table->allowed.at("plugin:extra|a");
  ASSERT_TRUE(a[0].scope);
  // The scope number is a key into command_scopes, kept apart from global_scopes so that "a:*"
  // applies to this command and not to the rest of "extra".
  EXPECT_EQ(table->command_scopes.at(*a[0].scope).allow, (ScopeValues{Json{{"url", "a:*"}}}));
  EXPECT_EQ(table->global_scopes.at("extra").allow,
            (ScopeValues{Json{{"url", "x:*"}}, Json{{"url", "y:*"}}}));
  EXPECT_EQ(table->global_scopes.at("extra").deny, (ScopeValues{Json{{"url", "x:bad"}}}));
}

// The references fail for different reasons: an unknown group, an unknown rule in a known group, a
// name without a group, and an unknown set in a group whose own name holds a colon. Each is the
// capability's sole rule, so nothing else can cause the error.
TEST(ResolveCapability, UnknownReferencesAreErrors) {
  for (const char* reference :
       {"nothing:default", "extra:allow-zzz", "default", "core:thing:nope"}) {
    Capability capability{.windows = {"main"}, .local = true, .rules = {reference}};
    EXPECT_FALSE(resolve_capability(small_manifests(), capability).ok()) << reference;
  }
}

// The texts cover a wrong top-level type, groups that are not a list, a group without a name, a
// command that is not a string, and a repeated command or group. Repeats are errors and are not
// merged.
TEST(ManifestsFromJson, MalformedDataIsAnError) {
  for (const char* text : {R"([])", R"({"groups": {}})", R"({"groups": [{"commands": []}]})",
                           R"({"groups": [{"group": "g", "commands": [1]}]})",
                           R"({"groups": [{"group": "g", "commands": ["a", "a"]}]})",
                           R"({"groups": [{"group": "g"}, {"group": "g"}]})"})
    EXPECT_FALSE(manifests_from_json(Json::parse(text)).ok()) << text;
}

// The table is filled in directly, without the resolver, so a failure here points at the lookup
// alone.
class LookupAccess : public ::testing::Test {
 protected:
  AccessTable table_ = [] {
    AccessTable t;
    t.allowed["plugin:w|a"] = {AccessEntry{.local = true, .windows = {"main"}}};
    t.allowed["plugin:w|v"] = {AccessEntry{.local = true, .webviews = {"view"}}};
    t.allowed["plugin:w|r"] = {
        AccessEntry{.local = false, .remote_pattern = "https://ok.example/*", .windows = {"*"}}};
    // Allowed and denied: the deny wins whatever the labels.
    t.allowed["plugin:w|d"] = {AccessEntry{.local = true, .windows = {"main"}}};
    t.denied["plugin:w|d"] = {AccessEntry{.local = true, .windows = {"elsewhere"}}};
    return t;
  }();
  CallOrigin local_{OriginKind::Local, "kestu://localhost/"};
  // The kind is set by hand and not judged from the URL, so these tests do not depend on how
  // origins are classified.
  CallOrigin remote(const char* url) { return {OriginKind::Remote, url}; }
};

TEST_F(LookupAccess, OriginAndLabelsDecide) {
  EXPECT_TRUE(lookup_access(table_, "plugin:w|a", "main", "whatever", local_));
  // The label arguments are window first, then webview. "main" in the webview position does not
  // satisfy an entry that lists windows, and line by line the "plugin:w|v" checks show the same in
  // reverse; one matching list is enough.
  EXPECT_FALSE(lookup_access(table_, "plugin:w|a", "other", "main", local_));
  EXPECT_FALSE(lookup_access(table_, "plugin:w|a", "main", "main", remote("https://x/")));
  EXPECT_TRUE(lookup_access(table_, "plugin:w|v", "other", "view", local_));
  EXPECT_FALSE(lookup_access(table_, "plugin:w|v", "view", "other", local_));
  EXPECT_TRUE(lookup_access(table_, "plugin:w|r", "any", "any", remote("https://ok.example/p")));
  // The slash before the star in the pattern ends the host name, so a longer host that merely
  // begins with "ok.example" does not fit.
  EXPECT_FALSE(
      lookup_access(table_, "plugin:w|r", "any", "any", remote("https://ok.example.evil/")));
  // An entry for remote pages grants nothing to a local one, even with "*" for the windows.
  EXPECT_FALSE(lookup_access(table_, "plugin:w|r", "any", "any", local_));
  EXPECT_FALSE(lookup_access(table_, "plugin:w|d", "main", "main", local_));
  EXPECT_FALSE(lookup_access(table_, "plugin:w|missing", "main", "main", local_));
  auto entries = lookup_access(table_, "plugin:w|a", "main", "", local_);
  ASSERT_TRUE(entries);
  EXPECT_EQ(*entries, table_.allowed.at("plugin:w|a"));
}

TEST(UrlScope, DenyBeforeAllowAcrossBothScopes) {
  ScopePair command{.allow = {Json{{"url", "https://*"}}}, .deny = {}};
  ScopePair global{.allow = {Json{{"url", "http://*"}}, Json{"not an object"}, Json{{"url", 7}}},
                   .deny = {Json{{"url", "https://blocked.example/*"}}}};
  EXPECT_TRUE(check_url_scope(&command, &global, "https://a.example/").ok());
  EXPECT_TRUE(check_url_scope(&command, &global, "http://a.example/").ok());
  auto blocked = check_url_scope(&command, &global, "https://blocked.example/x");
  ASSERT_FALSE(blocked.ok());
  EXPECT_EQ(blocked.error(), "Not allowed to open url https://blocked.example/x");
  EXPECT_FALSE(check_url_scope(nullptr, &global, "https://a.example/").ok());
  EXPECT_FALSE(check_url_scope(nullptr, nullptr, "http://a.example/").ok());
}

}  // namespace
}  // namespace kestu::shell
