/*
 * Builds the bridge's host only once the managed Irc is found, then forwards its events and
 * blocking jobs to the application.
 */
#include "main/app_irc_host.h"

#include <string>
#include <utility>

namespace kestu::host {

Result<irc::Irc*> managed_irc(const shell::App& app, std::string_view command) {
  irc::Irc* irc = app.state<irc::Irc>();
  if (irc == nullptr) {
    return fail("state `Irc` is not managed for command `" + std::string(command) + "`");
  }
  return irc;
}

Result<std::shared_ptr<AppIrcHost>> AppIrcHost::create(const shell::App& app,
                                                       std::string_view command) {
  auto irc = managed_irc(app, command);
  if (!irc) return std::move(irc).take_error();
  // The constructor is private, so make_shared cannot call it. The host keeps its own app but only
  // a reference to the Irc, which must outlive it.
  return std::shared_ptr<AppIrcHost>(new AppIrcHost(app, **irc));
}

void AppIrcHost::emit_all(std::string_view event, const nlohmann::json& payload) {
  // The bridge ignores a failed emission: the connection goes on regardless.
  (void)app_.emit(event, payload);
}

Status AppIrcHost::run_blocking(std::function<void()> job) {
  // Unlike a failed emission, a failure here reaches the caller.
  return app_.runtime().run_blocking(job);
}

}  // namespace kestu::host
