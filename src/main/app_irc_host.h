// The IRC bridge's view of the running application: events go to every page,
// blocking work to the async runtime's pool, the registry is the managed Irc.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "base/result.h"
#include "irc/host.h"
#include "irc/registry.h"
#include "shell/app.h"

namespace kestu::host {

class AppIrcHost final : public irc::IrcHost {
 public:
  // Fails, naming command, when start-up did not manage an Irc.
  static Result<std::shared_ptr<AppIrcHost>> create(const shell::App& app,
                                                    std::string_view command);

  void emit_all(std::string_view event, const nlohmann::json& payload) override;
  Status run_blocking(std::function<void()> job) override;
  irc::Irc& registry() override { return irc_; }

 private:
  AppIrcHost(shell::App app, irc::Irc& irc) : app_(std::move(app)), irc_(irc) {}

  shell::App app_;
  irc::Irc& irc_;
};

// The managed Irc, or the failure that names command.
Result<irc::Irc*> managed_irc(const shell::App& app, std::string_view command);

}  // namespace kestu::host
