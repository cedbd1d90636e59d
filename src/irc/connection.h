// One connection's own thread: writes queued lines, reads and frames what the
// server sends, emits irc-line and, at the end, irc-status "fechado".
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "irc/host.h"
#include "irc/outgoing_queue.h"
#include "irc/stream.h"

namespace kestu::irc {

inline constexpr const char* kEventLine = "irc-line";
inline constexpr const char* kEventStatus = "irc-status";
inline constexpr const char* kStatusConnected = "conectado";
inline constexpr const char* kStatusClosed = "fechado";
inline constexpr const char* kConnectionLost = "conexão perdida";
inline constexpr const char* kSendFailed = "falha ao enviar";

// Emits irc-status {id, status[, erro]}; erro is left out when absent.
void emit_irc_status(IrcHost& app, std::string_view id, std::string_view status,
                     std::optional<std::string_view> erro = std::nullopt);

// The thread body. Returns once the connection has ended, its registry entry
// has been removed and "fechado" has been emitted.
void run_connection(std::shared_ptr<IrcHost> app, std::string id, OutgoingReceiver queue,
                    std::unique_ptr<IrcStream> stream);

// Starts run_connection on a new detached thread with a 2 MiB stack. On
// failure nothing was started and the error is the system's text.
Status start_connection_thread(std::shared_ptr<IrcHost> app, std::string id,
                               OutgoingReceiver& queue, std::unique_ptr<IrcStream>& stream);

}  // namespace kestu::irc
