// The "window" group: every command acts on the calling window.
#include <optional>

#include "shell/commands/command_args.h"
#include "shell/commands/groups.h"

namespace kestu::shell::commands {
namespace {

// Moves the window only once both coordinates have been read. A failed read returns without
// replying here, so the reply for a bad argument is left to int_argument; x is read first, so when
// both are bad only x is dealt with.
void set_position(Window& w, Invoke& call) {
  auto x = int_argument(call, "x");
  if (!x) return;
  auto y = int_argument(call, "y");
  if (!y) return;
  answer(call, w.set_position(Position{*x, *y}));
}

// Maps the page's kind onto an optional: "critical" and "informational" pick a value, while an
// absent or null kind leaves it empty and is still passed on to the window. Matching is exact, so
// "Critical" or the number 1 is rejected.
void request_user_attention(Window& w, Invoke& call) {
  const Json* kind = argument(call, "kind");
  std::optional<AttentionKind> attention;
  if (kind && kind->is_string() && *kind == "critical") {
    attention = AttentionKind::Critical;
  } else if (kind && kind->is_string() && *kind == "informational") {
    // is_string() is tested again because a kind of another type must fall through to the last
    // branch, where only null is let by.
    attention = AttentionKind::Informational;
  } else if (kind && !kind->is_null()) {
    return reject_args(call, "kind", "expected \"critical\", \"informational\" or null");
  }
  answer(call, w.request_user_attention(attention));
}

// The title bar's double click: maximizes only a window that may be.
void internal_toggle_maximize(Window& w, Invoke& call) {
  // Both limits are read before either is used, since each read can fail by itself. A failed read
  // hands its error to the page through answer_value, and the dereferences below rely on these two
  // early returns.
  auto resizable = w.is_resizable();
  if (!resizable) return answer_value(call, resizable);
  auto maximizable = w.is_maximizable();
  if (!maximizable) return answer_value(call, maximizable);
  // A window that may not be maximized is no error: the page gets null and the window stays as it
  // is.
  if (!*resizable || !*maximizable) return call.reply.resolve(nullptr);
  answer(call, w.toggle_maximize());
}

// A monitor object, or null when none matches.
void answer_monitor(Invoke& call, const Result<std::optional<Monitor>>& m) {
  // Two layers are unwrapped in order: a failed lookup rejects the call, and only then is the
  // inner optional examined, where empty means that no monitor matched.
  if (!m) return call.reply.reject(m.error());
  call.reply.resolve(*m ? monitor_json(**m) : Json(nullptr));
}

void available_monitors(Window& w, Invoke& call) {
  auto monitors = w.available_monitors();
  if (!monitors) return call.reply.reject(monitors.error());
  // Starts as an array, not as a default Json, so that a machine reporting no monitors still gives
  // the page [] to iterate over.
  Json out = Json::array();
  for (const Monitor& m : *monitors) out.push_back(monitor_json(m));
  call.reply.resolve(std::move(out));
}

void monitor_from_point(Window& w, Invoke& call) {
  // Reads through coordinate_argument where set_position uses int_argument. The early returns
  // follow the same pattern: a missing coordinate ends the command before the window is asked.
  auto x = coordinate_argument(call, "x");
  if (!x) return;
  auto y = coordinate_argument(call, "y");
  if (!y) return;
  answer_monitor(call, w.monitor_from_point(Position{*x, *y}));
}

// Three outcomes reach the page: an error when the theme cannot be read, null when the window
// reports none, otherwise a name. Any value other than Dark is sent as "light", so a further Theme
// value would need its own case here.
void theme(Window& w, Invoke& call) {
  auto theme = w.theme();
  if (!theme) return call.reply.reject(theme.error());
  if (!*theme) return call.reply.resolve(nullptr);
  call.reply.resolve(**theme == Theme::Dark ? "dark" : "light");
}

// Android's activity and iOS's scene have no counterpart on the desktop.
void mobile_only(Window&, Invoke& call) {
  // Being in the table, these names get a definite rejection that repeats the called name, instead
  // of being treated as unknown commands.
  call.reply.reject(call.name + " is not supported on this platform");
}

using Row = CommandRow<Window>;

// The window commands the pages may call; each acts on the calling window.
constexpr Row kWindowCommands[] = {
    {"minimize", [](Window& w, Invoke& c) { answer(c, w.minimize()); }},
    {"toggle_maximize", [](Window& w, Invoke& c) { answer(c, w.toggle_maximize()); }},
    {"internal_toggle_maximize", internal_toggle_maximize},
    {"close", [](Window& w, Invoke& c) { answer(c, w.close()); }},
    {"start_dragging", [](Window& w, Invoke& c) { answer(c, w.start_dragging()); }},
    {"set_position", set_position},
    {"request_user_attention", request_user_attention},
    {"scale_factor", [](Window& w, Invoke& c) { answer_value(c, w.scale_factor()); }},
    {"inner_position", [](Window& w, Invoke& c) { answer_position(c, w.inner_position()); }},
    {"outer_position", [](Window& w, Invoke& c) { answer_position(c, w.outer_position()); }},
    {"inner_size", [](Window& w, Invoke& c) { answer_size(c, w.inner_size()); }},
    {"outer_size", [](Window& w, Invoke& c) { answer_size(c, w.outer_size()); }},
    {"is_fullscreen", [](Window& w, Invoke& c) { answer_value(c, w.is_fullscreen()); }},
    {"is_minimized", [](Window& w, Invoke& c) { answer_value(c, w.is_minimized()); }},
    {"is_maximized", [](Window& w, Invoke& c) { answer_value(c, w.is_maximized()); }},
    {"is_focused", [](Window& w, Invoke& c) { answer_value(c, w.is_focused()); }},
    {"is_decorated", [](Window& w, Invoke& c) { answer_value(c, w.is_decorated()); }},
    {"is_resizable", [](Window& w, Invoke& c) { answer_value(c, w.is_resizable()); }},
    {"is_maximizable", [](Window& w, Invoke& c) { answer_value(c, w.is_maximizable()); }},
    {"is_minimizable", [](Window& w, Invoke& c) { answer_value(c, w.is_minimizable()); }},
    {"is_closable", [](Window& w, Invoke& c) { answer_value(c, w.is_closable()); }},
    {"is_visible", [](Window& w, Invoke& c) { answer_value(c, w.is_visible()); }},
    {"is_enabled", [](Window& w, Invoke& c) { answer_value(c, w.is_enabled()); }},
    {"is_always_on_top", [](Window& w, Invoke& c) { answer_value(c, w.is_always_on_top()); }},
    {"title", [](Window& w, Invoke& c) { answer_value(c, w.title()); }},
    {"theme", theme},
    {"current_monitor", [](Window& w, Invoke& c) { answer_monitor(c, w.current_monitor()); }},
    {"primary_monitor", [](Window& w, Invoke& c) { answer_monitor(c, w.primary_monitor()); }},
    {"monitor_from_point", monitor_from_point},
    {"available_monitors", available_monitors},
    {"cursor_position", [](Window& w, Invoke& c) { answer_position(c, w.cursor_position()); }},
    {"activity_name", mobile_only},
    {"scene_identifier", mobile_only},
};

// Needs no window of its own: the labels of every window, in creation order.
void get_all_windows(App& app, Invoke& call) {
  // The page receives bare strings here, unlike the webview group's listing, which sends objects.
  Json labels = Json::array();
  for (const auto& window : app.windows()) labels.push_back(window->label());
  call.reply.resolve(std::move(labels));
}

}  // namespace

// Tries the one command that works on the whole application, then leaves the rest to the table.
// The listing cannot be a row, because rows receive a Window and not the App. The window is chosen
// by the label carried in the call, not by a page argument, and the lookup's result is returned
// unchanged so the caller learns whether the command was taken.
bool handle_window(App& app, std::string_view command, Invoke& call) {
  if (command == "get_all_windows") {
    get_all_windows(app, call);
    return true;
  }
  return run_on_window(kWindowCommands, command, app, call.window_label, "window", call);
}

}  // namespace kestu::shell::commands
