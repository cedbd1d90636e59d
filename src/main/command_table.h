// The twelve host commands as data: name, host context, arguments in decoding
// order, where the body runs, and the body. A row whose body is not wired
// (nullptr) is not a host command.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "main/arguments.h"
#include "main/deep_links.h"
#include "shell/app.h"

namespace kestu::host {

enum class HostContext { None, App, DeepLinks };
// MainThread: in the bridge's call; AsyncTask: a detached task on the async
// runtime; VaultWorker: in order on the vault's own thread.
enum class Runs { MainThread, AsyncTask, VaultWorker };

// What a body gets: the host context its row names and its decoded arguments
// in row order.
struct BodyCall {
  shell::App* app = nullptr;        // every row may use it
  DeepLinks* deep_links = nullptr;  // set for HostContext::DeepLinks
  std::vector<ArgValue> args;

  const std::string& text(std::size_t i) const { return std::get<std::string>(args[i]); }
  bool boolean(std::size_t i) const { return std::get<bool>(args[i]); }
  std::uint16_t u16(std::size_t i) const { return std::get<std::uint16_t>(args[i]); }
  std::uint32_t u32(std::size_t i) const { return std::get<std::uint32_t>(args[i]); }
  const std::vector<irc::Permitido>& allowed(std::size_t i) const {
    return std::get<std::vector<irc::Permitido>>(args[i]);
  }
};

// A value (null for a body that returns nothing) or the body's error text.
using Answer = Result<shell::Json>;
using Body = Answer (*)(BodyCall& call);

// Adapters from a body's own result to an answer.
inline Answer answer_of(const Status& status) {
  if (!status) return fail(status.error());
  return shell::Json(nullptr);
}

struct CommandRow {
  std::string_view name;
  HostContext context;
  std::span<const ArgSpec> args;
  Runs runs;
  Body body;
};

enum class CommandId : std::uint8_t {
  IrcSend,
  IrcClose,
  SetUnread,
  IrcConnect,
  AppPlatform,
  GetAutostart,
  SetAutostart,
  IrcSecretSet,
  IrcSecretGet,
  TakeDeepLinks,
  SetCloseToTray,
  IrcSecretDelete,
};
inline constexpr std::size_t kCommandCount = 12;

// The table, indexed by CommandId.
const std::array<CommandRow, kCommandCount>& command_table();

// Exact, case-sensitive match: one switch on the length, then at most two
// comparisons with that length's candidates.
std::optional<CommandId> match_command(std::string_view name);

}  // namespace kestu::host
