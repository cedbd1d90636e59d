// The "event" group: pages send events to the pages of every window or of one.
// Listeners live in the page's bridge script; the host keeps no record of
// them, so listen and unlisten only acknowledge. A page's event never reaches
// the host's own listeners: a page cannot pose as the host.
#include <optional>
#include <string>

#include "shell/commands/command_args.h"
#include "shell/commands/event_name.h"
#include "shell/commands/groups.h"

namespace kestu::shell::commands {
namespace {

std::optional<std::string> event_argument(const Invoke& call) {
  auto event = string_argument(call, "event");
  if (!event) return std::nullopt;
  if (!is_valid_event_name(*event)) {
    reject_args(call, "event", kInvalidEventNameReason);
    return std::nullopt;
  }
  return event;
}

// An absent payload is null.
Json payload_argument(const Invoke& call) {
  const Json* payload = argument(call, "payload");
  return payload ? *payload : Json(nullptr);
}

void emit(App& app, Invoke& call) {
  auto event = event_argument(call);
  if (!event) return;
  answer(call, app.emit(*event, payload_argument(call)));
}

// target: a window label, or an object naming one in "label"; {"kind": "Any"}
// reaches every window.
void emit_to(App& app, Invoke& call) {
  const Json* target = argument(call, "target");
  std::optional<std::string> label;
  bool any = false;
  if (target && target->is_string()) {
    label = target->get<std::string>();
  } else if (target && target->is_object()) {
    auto kind = target->find("kind");
    auto named = target->find("label");
    if (named != target->end() && named->is_string()) {
      label = named->get<std::string>();
    } else if (kind != target->end() && *kind == "Any") {
      any = true;
    }
  }
  if (!label && !any) {
    return reject_args(call, "target",
                       target ? "expected a window label or {\"label\": …}" : "missing");
  }
  auto event = event_argument(call);
  if (!event) return;
  const Json payload = payload_argument(call);
  answer(call, any ? app.emit(*event, payload) : app.emit_to(*label, *event, payload));
}

using Row = CommandRow<App>;

constexpr Row kEventCommands[] = {
    {"listen", [](App&, Invoke& c) { c.reply.resolve(nullptr); }},
    {"unlisten", [](App&, Invoke& c) { c.reply.resolve(nullptr); }},
    {"emit", emit},
    {"emit_to", emit_to},
};

}  // namespace

bool handle_event(App& app, std::string_view command, Invoke& call) {
  return run_on_app(kEventCommands, command, app, call);
}

}  // namespace kestu::shell::commands
