/*
 * Connects the command bodies to the IRC bridge. Each function first obtains what the bridge needs
 * from the application, returns that step's error unchanged if it fails, and otherwise returns the
 * bridge's own status.
 */
#include "main/irc_commands.h"

#include "irc/connect.h"
#include "irc/send.h"
#include "main/app_irc_host.h"

namespace kestu::host {

// Ownership of the new host moves into irc_connect, so nothing here may use it afterwards.
Status irc_connect_command(const shell::App& app, const std::string& id, const std::string& host,
                           std::uint16_t port, bool tls,
                           const std::vector<irc::Permitido>& allowed) {
  auto irc_host = AppIrcHost::create(app, "irc_connect");
  if (!irc_host) return std::move(irc_host).take_error();
  // The bridge's host outlives this call in the connection's thread.
  return irc::irc_connect(std::move(irc_host).value(), id, host, port, tls, allowed);
}

// The first dereference opens the Result, the second reaches the Irc object, hence the check
// before it.
Status irc_send_command(const shell::App& app, const std::string& id, const std::string& line) {
  auto irc = managed_irc(app, "irc_send");
  if (!irc) return std::move(irc).take_error();
  return irc::irc_send(**irc, id, line);
}

Status irc_close_command(const shell::App& app, const std::string& id) {
  auto irc = managed_irc(app, "irc_close");
  if (!irc) return std::move(irc).take_error();
  return irc::irc_close(**irc, id);
}

}  // namespace kestu::host
