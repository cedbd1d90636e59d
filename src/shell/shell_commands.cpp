#include "shell/shell_commands.h"

#include <limits>
#include <optional>
#include <string>

namespace kestu::shell {
namespace {

using WindowCommand = void (*)(Window&, Invoke&);

void answer(const Invoke& call, const Status& status) {
  if (status) {
    call.reply.resolve(nullptr);
  } else {
    call.reply.reject(status.error());
  }
}

template <class T>
void answer_value(const Invoke& call, const Result<T>& result) {
  if (result) {
    call.reply.resolve(*result);
  } else {
    call.reply.reject(result.error());
  }
}

void reject_args(const Invoke& call, std::string_view key, std::string_view reason) {
  call.reply.reject("invalid args `" + std::string(key) + "` for command `" + call.name +
                    "`: " + std::string(reason));
}

const Json* argument(const Invoke& call, std::string_view key) {
  const Json* payload = std::get_if<Json>(&call.payload);
  if (!payload || !payload->is_object()) return nullptr;
  auto it = payload->find(key);
  return it == payload->end() ? nullptr : &*it;
}

std::optional<int> int_argument(const Invoke& call, std::string_view key) {
  const Json* v = argument(call, key);
  if (!v || !v->is_number_integer()) {
    reject_args(call, key, v ? "expected an integer" : "missing");
    return std::nullopt;
  }
  bool in_range = v->is_number_unsigned()
                      ? v->get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<int>::max())
                      : v->get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                            v->get<std::int64_t>() <= std::numeric_limits<int>::max();
  if (!in_range) {
    reject_args(call, key, "integer out of range");
    return std::nullopt;
  }
  auto n = v->get<std::int64_t>();
  return static_cast<int>(n);
}

Json position_json(const Position& p) {
  return Json{{"x", p.x}, {"y", p.y}};
}

void set_position(Window& w, Invoke& call) {
  auto x = int_argument(call, "x");
  if (!x) return;
  auto y = int_argument(call, "y");
  if (!y) return;
  answer(call, w.set_position(Position{*x, *y}));
}

void request_user_attention(Window& w, Invoke& call) {
  const Json* kind = argument(call, "kind");
  std::optional<AttentionKind> attention;
  if (kind && kind->is_string() && *kind == "critical") {
    attention = AttentionKind::Critical;
  } else if (kind && kind->is_string() && *kind == "informational") {
    attention = AttentionKind::Informational;
  } else if (kind && !kind->is_null()) {
    return reject_args(call, "kind", "expected \"critical\", \"informational\" or null");
  }
  answer(call, w.request_user_attention(attention));
}

struct WindowRow {
  std::string_view name;
  WindowCommand run;
};

// The window functions the pages may call; each acts on the calling window.
constexpr WindowRow kWindowCommands[] = {
    {"minimize", [](Window& w, Invoke& c) { answer(c, w.minimize()); }},
    {"toggle_maximize", [](Window& w, Invoke& c) { answer(c, w.toggle_maximize()); }},
    {"close", [](Window& w, Invoke& c) { answer(c, w.close()); }},
    {"start_dragging", [](Window& w, Invoke& c) { answer(c, w.start_dragging()); }},
    {"is_maximized", [](Window& w, Invoke& c) { answer_value(c, w.is_maximized()); }},
    {"is_fullscreen", [](Window& w, Invoke& c) { answer_value(c, w.is_fullscreen()); }},
    {"outer_position",
     [](Window& w, Invoke& c) {
       auto p = w.outer_position();
       if (p) {
         c.reply.resolve(position_json(*p));
       } else {
         c.reply.reject(p.error());
       }
     }},
    {"set_position", set_position},
    {"request_user_attention", request_user_attention},
};

bool handle_window(App& app, std::string_view command, Invoke& call) {
  for (const auto& row : kWindowCommands) {
    if (row.name != command) continue;
    auto window = app.window(call.window_label);
    if (!window) {
      call.reply.reject("window " + call.window_label + " not found");
    } else {
      row.run(*window, call);
    }
    return true;
  }
  return false;
}

bool handle_app(App& app, std::string_view command, Invoke& call) {
  if (command == "version") {
    call.reply.resolve(app.context().package.version.to_string());
  } else if (command == "name") {
    call.reply.resolve(app.context().package.name);
  } else {
    return false;
  }
  return true;
}

// Listeners live in the page's bridge script; the host keeps no record of
// them, so both calls only acknowledge.
bool handle_event(App&, std::string_view command, Invoke& call) {
  if (command != "listen" && command != "unlisten") return false;
  call.reply.resolve(nullptr);
  return true;
}

}  // namespace

bool is_shell_group(std::string_view group) {
  return group == "window" || group == "app" || group == "event";
}

bool handle_shell_command(App& app, std::string_view group, std::string_view command,
                          Invoke& call) {
  if (group == "window") return handle_window(app, command, call);
  if (group == "app") return handle_app(app, command, call);
  if (group == "event") return handle_event(app, command, call);
  return false;
}

}  // namespace kestu::shell
