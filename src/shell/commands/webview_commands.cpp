// The "webview" group. Every window holds one web view bearing its label, so
// the calling web view is the calling window's.
#include "shell/commands/command_args.h"
#include "shell/commands/groups.h"

namespace kestu::shell::commands {
namespace {

void get_all_webviews(App& app, Invoke& call) {
  Json views = Json::array();
  for (const auto& window : app.windows()) {
    if (!window->is_webview_window()) continue;
    views.push_back({{"label", window->label()}, {"windowLabel", window->label()}});
  }
  call.reply.resolve(std::move(views));
}

using Row = CommandRow<Window>;

constexpr Row kWebviewCommands[] = {
    {"webview_position", [](Window& w, Invoke& c) { answer_position(c, w.webview_position()); }},
    {"webview_size", [](Window& w, Invoke& c) { answer_size(c, w.webview_size()); }},
    {"internal_toggle_devtools", [](Window& w, Invoke& c) { answer(c, w.toggle_devtools()); }},
};

}  // namespace

bool handle_webview(App& app, std::string_view command, Invoke& call) {
  if (command == "get_all_webviews") {
    get_all_webviews(app, call);
    return true;
  }
  return run_on_window(kWebviewCommands, command, app, call.webview_label, "webview", call);
}

}  // namespace kestu::shell::commands
