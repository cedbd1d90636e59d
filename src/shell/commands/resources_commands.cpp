// The "resources" group: the page lets go of a resource it made (an image).
#include "shell/app_state.h"
#include "shell/commands/command_args.h"
#include "shell/commands/groups.h"

namespace kestu::shell::commands {

bool handle_resources(App& app, std::string_view command, Invoke& call) {
  if (command != "close") return false;
  auto rid = int_argument(call, "rid");
  if (!rid) return true;
  answer(call, app.inner().resources.close(*rid));
  return true;
}

}  // namespace kestu::shell::commands
