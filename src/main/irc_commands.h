// The host commands of the IRC bridge, on the running application: its
// managed Irc and, for irc_connect, the application as the bridge's host.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "irc/allowed.h"
#include "shell/app.h"

namespace kestu::host {

// On an async-runtime worker thread: settles once connected ("conectado"
// sent) or with the rejection text.
Status irc_connect_command(const shell::App& app, const std::string& id, const std::string& host,
                           std::uint16_t port, bool tls,
                           const std::vector<irc::Permitido>& allowed);
// Main thread; they only queue.
Status irc_send_command(const shell::App& app, const std::string& id, const std::string& line);
Status irc_close_command(const shell::App& app, const std::string& id);

}  // namespace kestu::host
