#include "shell/bridge.h"

#include <optional>
#include <span>

#include "base/base64.h"
#include "shell/acl/lookup.h"
#include "shell/app_state.h"
#include "shell/js_escape.h"
#include "shell/json_io.h"
#include "shell/json_text.h"
#include "shell/shell_commands.h"
#include "shell/z85.h"

namespace kestu::shell {
namespace {

constexpr const char* kInvalidMessage = "invalid bridge message";
constexpr const char* kInvalidKey = "invalid invoke key";
constexpr std::string_view kPluginPrefix = "plugin:";

bool starts_with(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

void reject_text(const Reply& reply, std::string text) {
  reply.reject(Json(std::move(text)));
}

void route_plugin_command(const std::shared_ptr<AppState>& state, Invoke& call) {
  // "plugin:GROUP|COMMAND", the command ending at any further "|".
  std::string_view rest = std::string_view(call.name).substr(kPluginPrefix.size());
  auto bar = rest.find('|');
  bool handled = false;
  if (bar != std::string_view::npos) {
    std::string_view group = rest.substr(0, bar);
    std::string_view command = rest.substr(bar + 1);
    command = command.substr(0, command.find('|'));
    App app(state);
    if (is_shell_group(group)) {
      handled = handle_shell_command(app, group, command, call);
    } else if (Facility* facility = state->find_facility(group)) {
      handled = facility->handle_command(app, command, call);
    }
  }
  if (!handled) reject_text(call.reply, "Command " + call.name + " not found");
}

}  // namespace

void handle_bridge_message(const std::shared_ptr<AppState>& state, const std::string& window_label,
                           std::string_view message, Reply reply) {
  auto read = read_json(message);
  if (!read) {
    // A message too deep says so; any other fault keeps the one short text.
    const bool too_deep = read.error() == too_deep_text();
    return reject_text(reply, too_deep ? std::string(kInvalidMessage) + ": " + read.error()
                                       : std::string(kInvalidMessage));
  }
  Json& parsed = *read;
  if (!parsed.is_object()) return reject_text(reply, kInvalidMessage);

  // The key first: without it nothing else of the message is looked at.
  auto key = parsed.find("key");
  if (key == parsed.end() || !key->is_string() ||
      !invoke_key_matches(state->invoke_key, key->get_ref<const std::string&>()))
    return reject_text(reply, kInvalidKey);

  auto cmd = parsed.find("cmd");
  if (cmd == parsed.end() || !cmd->is_string()) return reject_text(reply, kInvalidMessage);

  Invoke call;
  call.name = cmd->get<std::string>();
  if (auto bytes = parsed.find("bytes"); bytes != parsed.end()) {
    std::optional<Bytes> decoded;
    // Bits past the data's end are not checked: the bytes are the page's own.
    if (bytes->is_string())
      decoded = decode_base64(bytes->get_ref<const std::string&>(), Base64SpareBits::Ignored);
    if (!decoded) return reject_text(reply, kInvalidMessage);
    call.payload = std::move(*decoded);
  } else if (auto payload = parsed.find("payload"); payload != parsed.end()) {
    call.payload = std::move(*payload);
    if (auto text = json_member_text(message, "payload")) call.payload_text = *text;
  } else {
    call.payload = Json::object();
  }

  call.reply = std::move(reply);
  route_call(state, window_label, std::move(call));
}

void route_call(const std::shared_ptr<AppState>& state, const std::string& window_label,
                Invoke call) {
  auto window = state->find_window(window_label);
  call.origin = judge_origin(window ? window->url() : std::string());
  call.window_label = window_label;
  call.webview_label = window_label;
  call.app_state = state;
  const Reply reply = call.reply;

  // The gate: the table decides every shell command; the host's own commands
  // from the program's own pages go to its dispatcher unless a manifest of
  // their own puts them under the table too.
  const AccessTable& table = state->context.access;
  auto entries =
      lookup_access(table, call.name, call.window_label, call.webview_label, call.origin);
  bool plugin = starts_with(call.name, kPluginPrefix);
  bool own_command_passes =
      !plugin && call.origin.kind == OriginKind::Local && !table.own_command_manifest;
  if (!own_command_passes) {
    if (!entries) return reject_text(reply, "Command " + call.name + " not allowed by ACL");
    call.access = std::move(*entries);
    if (plugin) return route_plugin_command(state, call);
  }

  std::string name = call.name;
  bool recognised = state->command_handler && state->command_handler(std::move(call));
  // A name the handler released unanswered; an answer it already gave wins.
  if (!recognised) reject_text(reply, "Command " + name + " not found");
}

bool opens_in_system_handler(std::string_view url) {
  for (std::string_view scheme : {"http:", "https:", "mailto:", "tel:"}) {
    if (url.size() < scheme.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < scheme.size() && same; ++i) {
      char c = url[i];
      same = (c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) == scheme[i];
    }
    if (same) return true;
  }
  return false;
}

void open_new_window_address(const std::shared_ptr<AppState>& state,
                             const std::string& window_label, std::string url) {
  if (!opens_in_system_handler(url)) return;
  std::weak_ptr<AppState> weak = state;
  Invoke call;
  call.name = std::string(kPluginPrefix) + "opener|open_url";
  call.payload = Json{{"url", url}};
  // A refusal goes to the page's console, as a refused openUrl of the page's
  // own would; a page of another origin hears nothing.
  call.reply = Reply([weak, window_label, url](bool ok, Json value) {
    auto state = weak.lock();
    if (ok || !state) return;
    std::string text = value.is_string() ? value.get<std::string>() : "could not open " + url;
    state->backend->post([weak, window_label, text = std::move(text)] {
      auto state = weak.lock();
      auto window = state ? state->find_window(window_label) : nullptr;
      if (!window || judge_origin(window->url()).kind != OriginKind::Local) return;
      (void)window->eval("console.error(" + js_string_literal(text) + ");");
    });
  });
  route_call(state, window_label, std::move(call));
}

}  // namespace kestu::shell
