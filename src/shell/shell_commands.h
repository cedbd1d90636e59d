// The shell's own command groups that pages call as "plugin:GROUP|COMMAND":
// "window" (acting on the calling window), "webview", "app", "event", "path"
// and "resources". The groups live in commands/, one file each.
#pragma once

#include <string_view>

#include "shell/app.h"
#include "shell/invoke.h"

namespace kestu::shell {

bool is_shell_group(std::string_view group);

// Answers the call and returns true when group has command; false otherwise
// (the call is left unanswered).
bool handle_shell_command(App& app, std::string_view group, std::string_view command, Invoke& call);

}  // namespace kestu::shell
