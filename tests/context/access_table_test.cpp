// The program's access table as resolved from config/capabilities/.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "context/access_control.h"
#include "context/app_context.h"
#include "shell/acl/lookup.h"
#include "shell/acl/resolve.h"
#include "shell/acl/url_scope.h"

namespace kestu::context {
namespace {

using shell::AccessEntry;
using shell::Json;

// Resolves the access control anew for each test and keeps table and manifests together, since
// some tests compare what the manifests offer with what the table grants.
class AccessTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto control = access_control();
    ASSERT_TRUE(control.ok()) << control.error();
    control_ = std::move(control).value();
  }
  // A reference into control_, valid as long as the fixture.
  const shell::AccessTable& table() const { return control_.table; }
  AccessControl control_;
};

TEST_F(AccessTableTest, HoldsTheGrantedKeysEachWithOneLocalEntryForMain) {
  EXPECT_EQ(table().allowed.size(), 126u);
  // Fields not named here keep their defaults, so the comparison is against an entry that is local
  // and bound to "main", with nothing else set.
  const AccessEntry expected{.local = true, .windows = {"main"}};
  for (const auto& [key, entries] : table().allowed) {
    ASSERT_EQ(entries.size(), 1u) << key;
    EXPECT_EQ(entries[0], expected) << key;
  }
  EXPECT_TRUE(table().denied.empty());
  EXPECT_TRUE(table().command_scopes.empty());
  // Goes with the gate's behaviour for the program's own commands: they have no keys in this
  // table, and local pages can still call them.
  EXPECT_FALSE(table().own_command_manifest);
  ASSERT_EQ(table().global_scopes.size(), 1u);
  const auto& opener = table().global_scopes.at("opener");
  EXPECT_EQ(opener.allow,
            (shell::ScopeValues{Json{{"url", "http://*"}}, Json{{"url", "https://*"}}}));
  EXPECT_TRUE(opener.deny.empty());
}

// Checks that building the full context keeps the same counts as resolving the access control
// directly.
TEST_F(AccessTableTest, TheRecordCarriesTableAndManifests) {
  auto record = app_context(nullptr);
  ASSERT_TRUE(record.ok()) << record.error();
  EXPECT_EQ(record->access.allowed.size(), 126u);
  EXPECT_EQ(record->access.global_scopes.size(), 1u);
  EXPECT_EQ(record->access_manifests.size(), 16u);
}

TEST_F(AccessTableTest, KeysPerGroup) {
  std::map<std::string, int> per_group;
  for (const auto& [key, entries] : table().allowed) {
    // rfind with position 0 tests the prefix without searching the rest of the key.
    ASSERT_EQ(key.rfind("plugin:", 0), 0u) << key;
    auto bar = key.find('|');
    ASSERT_NE(bar, std::string::npos) << key;
    // Cuts the group out between the seven characters of "plugin:" and the bar. In
    // "plugin:window|minimize" the bar is at 13, so substr(7, 6) gives "window".
    ++per_group[key.substr(7, bar - 7)];
  }
  const std::map<std::string, int> expected = {
      {"window", 34},       {"app", 8},       {"event", 4},  {"image", 5},   {"menu", 22},
      {"path", 9},          {"resources", 1}, {"tray", 16},  {"webview", 4}, {"opener", 1},
      {"notification", 17}, {"process", 1},   {"updater", 4}};
  // Compares whole maps, so a new group fails as well as a changed count. The counts add up to the
  // 126 keys checked above; a new grant needs both numbers raised.
  EXPECT_EQ(per_group, expected);
  for (const char* key :
       {"plugin:window|minimize", "plugin:window|toggle_maximize", "plugin:window|close",
        "plugin:window|start_dragging", "plugin:window|is_maximized", "plugin:window|is_fullscreen",
        "plugin:window|outer_position", "plugin:window|set_position",
        "plugin:window|request_user_attention", "plugin:event|listen", "plugin:event|unlisten",
        "plugin:app|version", "plugin:updater|check", "plugin:updater|download_and_install",
        "plugin:process|restart", "plugin:opener|open_url",
        "plugin:notification|is_permission_granted", "plugin:notification|notify",
        "plugin:notification|request_permission"})
    EXPECT_TRUE(table().allowed.count(key)) << "the web client calls " << key;
  // Keys that must stay out. Some belong to a manifest's default set, such as get_current of
  // deep-link and exit of process, so this also guards against granting a whole default set by
  // accident.
  for (const char* key :
       {"plugin:window|hide", "plugin:window|show", "plugin:window|set_size",
        "plugin:window|set_focus", "plugin:window|maximize", "plugin:window|unmaximize",
        "plugin:window|set_title", "plugin:window|set_decorations", "plugin:app|exit",
        "plugin:process|exit", "plugin:opener|open_path", "plugin:opener|reveal_item_in_dir",
        "plugin:autostart|enable", "plugin:deep-link|get_current"})
    EXPECT_FALSE(table().allowed.count(key)) << key;
}

// Manifests describe what could be granted, not what is. The counts per group add up to the 411
// rules, and "core" has a default set but no rules of its own.
TEST_F(AccessTableTest, ManifestsHoldTheirRules) {
  const auto& manifests = control_.manifests;
  EXPECT_EQ(manifests.size(), 16u);
  EXPECT_EQ(shell::rule_count(manifests), 411u);
  const std::map<std::string, std::size_t> expected = {
      {"autostart", 6},     {"core", 0},          {"core:app", 36},     {"core:event", 8},
      {"core:image", 10},   {"core:menu", 44},    {"core:path", 18},    {"core:resources", 2},
      {"core:tray", 32},    {"core:webview", 36}, {"core:window", 158}, {"deep-link", 8},
      {"notification", 34}, {"opener", 7},        {"process", 4},       {"updater", 8}};
  for (const auto& [group, count] : expected) {
    // Stops before at() below would throw for a missing group.
    ASSERT_TRUE(manifests.count(group)) << group;
    EXPECT_EQ(manifests.at(group).rules.size(), count) << group;
    EXPECT_EQ(manifests.at(group).default_set.identifier, "default");
  }
  const auto& window = manifests.at("core:window");
  // Allow and deny are separate rules over the same command, each filling only its own list.
  EXPECT_EQ(window.rules.at("allow-set-position").allowed_commands,
            std::vector<std::string>{"set_position"});
  EXPECT_EQ(window.rules.at("deny-set-position").denied_commands,
            std::vector<std::string>{"set_position"});
  EXPECT_EQ(window.default_set.members.size(), 28u);
  // A rule that brings only a scope and no command. It offers four entries while the table's
  // opener scope holds two, so having this rule in the manifest does not widen what may be opened.
  const auto& urls = manifests.at("opener").rules.at("allow-default-urls");
  EXPECT_TRUE(urls.allowed_commands.empty());
  ASSERT_TRUE(urls.scope_allow);
  EXPECT_EQ(urls.scope_allow->size(), 4u);
  EXPECT_EQ(manifests.at("deep-link").default_set.members,
            std::vector<std::string>{"allow-get-current"});
  EXPECT_EQ(manifests.at("process").default_set.members,
            (std::vector<std::string>{"allow-exit", "allow-restart"}));
}

// Takes the same two steps as a real call: first look up the key for the window and origin, then
// check the address against the opener scope with the entries found.
TEST_F(AccessTableTest, OpenerOpensWebAddressesOnly) {
  shell::CallOrigin local{shell::OriginKind::Local, "kestu://localhost/index.html"};
  auto entries = shell::lookup_access(table(), "plugin:opener|open_url", "main", "main", local);
  ASSERT_TRUE(entries);
  for (const char* url : {"https://example.com/", "http://example.com/a?b#c", "https://"})
    EXPECT_TRUE(shell::check_url_access(table(), *entries, "opener", url).ok()) << url;
  for (const char* url : {"mailto:someone@example.com", "file:///etc/passwd", "tel:+351123",
                          "javascript:alert(1)", "HTTPS://example.com/", " https://x/", ""}) {
    auto status = shell::check_url_access(table(), *entries, "opener", url);
    ASSERT_FALSE(status.ok()) << url;
    EXPECT_EQ(status.error(), std::string("Not allowed to open url ") + url);
  }
}

}  // namespace
}  // namespace kestu::context
