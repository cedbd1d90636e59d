/*
 * Maps a command name to a row that says how to decode its arguments, where to run it and which
 * function to call. The dispatcher gets an id from match_command, indexes the table with it,
 * decodes the row's argument list and hands the values to the body, which reads them back by
 * position. Several orders must therefore agree: rows with CommandId, argument lists with the
 * indexes and types used in the bodies, and the lengths in the switch with the names.
 */
#include "main/command_table.h"

#include <cstring>

#include "main/commands.h"
#include "main/deep_link_intake.h"
#include "main/irc_commands.h"
#include "main/secret_commands.h"
#include "main/tray_commands.h"

namespace kestu::host {
namespace {

// Arguments of each command, in decoding order.
constexpr ArgSpec kIrcSendArgs[] = {{"id", ArgType::Text}, {"line", ArgType::Text}};
constexpr ArgSpec kIdArg[] = {{"id", ArgType::Text}};
constexpr ArgSpec kSetUnreadArgs[] = {{"count", ArgType::U32}};
// The position here is the index run_irc_connect reads: "port" is third and U16, hence c.u16(2).
// The accessors use std::get, which throws std::bad_variant_access on another type, so change list
// and body together.
constexpr ArgSpec kIrcConnectArgs[] = {{"id", ArgType::Text},
                                       {"host", ArgType::Text},
                                       {"port", ArgType::U16},
                                       {"tls", ArgType::Boolean},
                                       {"allowed", ArgType::AllowedList}};
constexpr ArgSpec kOnArg[] = {{"on", ArgType::Boolean}};
constexpr ArgSpec kIrcSecretSetArgs[] = {{"id", ArgType::Text}, {"value", ArgType::Text}};
constexpr std::span<const ArgSpec> kNoArgs;

// Bodies of the host's own commands.
Answer run_app_platform(BodyCall&) {
  return shell::Json(app_platform());
}
Answer run_get_autostart(BodyCall& c) {
  return shell::Json(get_autostart(*c.app));
}
Answer run_set_autostart(BodyCall& c) {
  return answer_of(set_autostart(*c.app, c.boolean(0)));
}
Answer run_set_close_to_tray(BodyCall& c) {
  set_close_to_tray(c.boolean(0));
  return shell::Json(nullptr);
}

// Bodies of the IRC bridge.
Answer run_irc_send(BodyCall& c) {
  return answer_of(irc_send_command(*c.app, c.text(0), c.text(1)));
}
Answer run_irc_close(BodyCall& c) {
  return answer_of(irc_close_command(*c.app, c.text(0)));
}
Answer run_irc_connect(BodyCall& c) {
  return answer_of(
      irc_connect_command(*c.app, c.text(0), c.text(1), c.u16(2), c.boolean(3), c.allowed(4)));
}

// A row's body is filled in when the subsystem that owns it is wired; until
// then the name is not a host command.
constexpr Body kNotWired = nullptr;

// Row order must follow CommandId, since the enumerator's value is the index: IrcConnect is 3, so
// its row is the fourth. A row left out would still compile, leaving an empty name and a null body
// at the end.
const std::array<CommandRow, kCommandCount> kTable = {{
    {"irc_send", HostContext::App, kIrcSendArgs, Runs::MainThread, run_irc_send},
    {"irc_close", HostContext::App, kIdArg, Runs::MainThread, run_irc_close},
    {"set_unread", HostContext::App, kSetUnreadArgs, Runs::MainThread, run_set_unread},
    {"irc_connect", HostContext::App, kIrcConnectArgs, Runs::AsyncTask, run_irc_connect},
    {"app_platform", HostContext::None, kNoArgs, Runs::MainThread, run_app_platform},
    {"get_autostart", HostContext::App, kNoArgs, Runs::MainThread, run_get_autostart},
    {"set_autostart", HostContext::App, kOnArg, Runs::MainThread, run_set_autostart},
    {"irc_secret_set", HostContext::None, kIrcSecretSetArgs, Runs::VaultWorker, run_irc_secret_set},
    {"irc_secret_get", HostContext::None, kIdArg, Runs::VaultWorker, run_irc_secret_get},
    {"take_deep_links", HostContext::DeepLinks, kNoArgs, Runs::MainThread, run_take_deep_links},
    {"set_close_to_tray", HostContext::None, kOnArg, Runs::MainThread, run_set_close_to_tray},
    {"irc_secret_delete", HostContext::None, kIdArg, Runs::VaultWorker, run_irc_secret_delete},
}};

// Precondition: name is exactly as long as the row's name. Only name.size() bytes are compared, so
// a shorter name would match as a prefix and a longer one would read past the candidate.
bool is(std::string_view name, CommandId id) {
  const auto& candidate = kTable[static_cast<std::size_t>(id)].name;
  return std::memcmp(name.data(), candidate.data(), name.size()) == 0;
}

}  // namespace

const std::array<CommandRow, kCommandCount>& command_table() {
  return kTable;
}

std::optional<CommandId> match_command(std::string_view name) {
  using enum CommandId;
  // Equal lengths are known here, so each comparison is one memcmp.
  auto one = [&](CommandId a) -> std::optional<CommandId> {
    if (is(name, a)) return a;
    return std::nullopt;
  };
  auto two = [&](CommandId a, CommandId b) -> std::optional<CommandId> {
    if (is(name, a)) return a;
    if (is(name, b)) return b;
    return std::nullopt;
  };
  // Each case must equal the length of the names it lists. "set_autostart" has 13 characters, so
  // it is compared with get_autostart, then set_autostart, and the second matches. A renamed
  // command has to move to the case of its new length.
  switch (name.size()) {
    case 8:
      return one(IrcSend);
    case 9:
      return one(IrcClose);
    case 10:
      return one(SetUnread);
    case 11:
      return one(IrcConnect);
    case 12:
      return one(AppPlatform);
    case 13:
      return two(GetAutostart, SetAutostart);
    case 14:
      return two(IrcSecretSet, IrcSecretGet);
    case 15:
      return one(TakeDeepLinks);
    case 17:
      return two(SetCloseToTray, IrcSecretDelete);
    default:
      return std::nullopt;  // below 8, 16, above 17
  }
}

}  // namespace kestu::host
