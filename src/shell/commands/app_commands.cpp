// The "app" group: facts about the application and the shell it runs on.
#include "shell/commands/command_args.h"
#include "shell/commands/groups.h"

#ifndef KESTU_SHELL_VERSION
#error "KESTU_SHELL_VERSION must name the shell's version"
#endif

namespace kestu::shell::commands {
namespace {

using Row = CommandRow<App>;

constexpr Row kAppCommands[] = {
    {"version",
     [](App& app, Invoke& c) { c.reply.resolve(app.context().package.version.to_string()); }},
    {"name", [](App& app, Invoke& c) { c.reply.resolve(app.context().package.name); }},
    {"identifier",
     [](App& app, Invoke& c) { c.reply.resolve(app.context().config.identity.identifier); }},
    {"shell_version", [](App&, Invoke& c) { c.reply.resolve(KESTU_SHELL_VERSION); }},
    // Nothing tells a Debian package from a plain copy of the executable.
    {"bundle_type", [](App&, Invoke& c) { c.reply.resolve(nullptr); }},
    {"supports_multiple_windows", [](App&, Invoke& c) { c.reply.resolve(true); }},
    // Application-level page events (reopen, ...) belong to other systems;
    // here nothing is ever sent, so there is nothing to record.
    {"register_listener", [](App&, Invoke& c) { c.reply.resolve(nullptr); }},
    {"remove_listener", [](App&, Invoke& c) { c.reply.resolve(nullptr); }},
};

}  // namespace

bool handle_app(App& app, std::string_view command, Invoke& call) {
  return run_on_app(kAppCommands, command, app, call);
}

}  // namespace kestu::shell::commands
