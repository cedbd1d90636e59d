// The shell's own command groups. Each answers the call and returns true
// when it has the command, and returns false (the call unanswered) otherwise.
#pragma once

#include <string_view>

#include "shell/app.h"
#include "shell/invoke.h"

namespace kestu::shell::commands {

bool handle_window(App& app, std::string_view command, Invoke& call);
bool handle_webview(App& app, std::string_view command, Invoke& call);
bool handle_app(App& app, std::string_view command, Invoke& call);
bool handle_event(App& app, std::string_view command, Invoke& call);
bool handle_path(App& app, std::string_view command, Invoke& call);
bool handle_image(App& app, std::string_view command, Invoke& call);
bool handle_resources(App& app, std::string_view command, Invoke& call);

}  // namespace kestu::shell::commands
