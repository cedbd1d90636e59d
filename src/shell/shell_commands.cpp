/*
 * Routes a page's command to its group's handler through one fixed table, which also answers
 * whether a group exists. Adding a row to the table is enough to make both functions know a new
 * group.
 */
#include "shell/shell_commands.h"

#include "shell/commands/groups.h"

namespace kestu::shell {
namespace {

using GroupHandler = bool (*)(App&, std::string_view, Invoke&);

struct Group {
  std::string_view name;
  GroupHandler handle;
};

// The shell's own groups. "menu" and "tray" are granted by the table but not
// built yet.
constexpr Group kGroups[] = {
    {"window", commands::handle_window}, {"webview", commands::handle_webview},
    {"app", commands::handle_app},       {"event", commands::handle_event},
    {"path", commands::handle_path},     {"resources", commands::handle_resources},
    {"image", commands::handle_image},
};

const Group* find_group(std::string_view name) {
  for (const Group& group : kGroups)
    if (group.name == name) return &group;
  return nullptr;
}

}  // namespace

bool is_shell_group(std::string_view group) {
  return find_group(group) != nullptr;
}

bool handle_shell_command(App& app, std::string_view group, std::string_view command,
                          Invoke& call) {
  const Group* found = find_group(group);
  // An unknown group gives false without touching the call; otherwise the handler's own result is
  // passed on.
  return found && found->handle(app, command, call);
}

}  // namespace kestu::shell
