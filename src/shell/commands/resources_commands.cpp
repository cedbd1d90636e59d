// The "resources" group. The shell hands out no resource ids yet (no images,
// menus or tray icons of the page's own), so every id is unknown.
#include <string>

#include "shell/commands/command_args.h"
#include "shell/commands/groups.h"

namespace kestu::shell::commands {

bool handle_resources(App&, std::string_view command, Invoke& call) {
  if (command != "close") return false;
  auto rid = int_argument(call, "rid");
  if (!rid) return true;
  call.reply.reject("resource " + std::to_string(*rid) + " not found");
  return true;
}

}  // namespace kestu::shell::commands
