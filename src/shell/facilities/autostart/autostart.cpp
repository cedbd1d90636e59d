/*
 * Connects the page's autostart commands to the platform's entry. initialize builds the entry from
 * the product name, the running executable and the configured arguments; until it has succeeded,
 * enable, disable and is_enabled fail through ready() without touching the system. handle_command
 * turns their results into replies and returns false, with the call unanswered, for a command it
 * does not know.
 */
#include "shell/facilities/autostart/autostart.h"

#include <utility>

#include "shell/app.h"
#include "shell/facilities/running_executable.h"

namespace kestu::shell::autostart {

AutostartFacility::AutostartFacility(std::vector<std::string> args, std::filesystem::path folder)
    : args_(std::move(args)), folder_(std::move(folder)) {}

Status AutostartFacility::initialize(App& app, const Json& /*settings*/) {
  auto executable = running_executable();
  if (!executable) return std::move(executable).take_error();
  // args_ and folder_ are copied, not moved, so launch_args() keeps returning the configured
  // arguments afterwards.
  entry_.emplace(app.context().config.identity.product_name, std::move(executable).value(), args_,
                 folder_);
  return {};
}

Status AutostartFacility::ready() const {
  if (!entry_) return fail("autostart facility is not initialised");
  return {};
}

Result<bool> AutostartFacility::is_enabled() const {
  KESTU_TRY_VOID(ready());
  return entry_->is_enabled();
}

Status AutostartFacility::enable() const {
  KESTU_TRY_VOID(ready());
  return entry_->enable();
}

Status AutostartFacility::disable() const {
  KESTU_TRY_VOID(ready());
  return entry_->disable();
}

namespace {

void answer(const Invoke& call, const Status& status) {
  if (status) {
    call.reply.resolve(nullptr);
  } else {
    call.reply.reject(status.error());
  }
}

}  // namespace

bool AutostartFacility::handle_command(App& /*app*/, std::string_view command, Invoke& call) {
  if (command == "enable") {
    answer(call, enable());
  } else if (command == "disable") {
    answer(call, disable());
  } else if (command == "is_enabled") {
    // Answered separately from the other two because success carries a bool, where answer() sends
    // null.
    auto enabled = is_enabled();
    if (enabled) {
      call.reply.resolve(*enabled);
    } else {
      call.reply.reject(enabled.error());
    }
  } else {
    return false;
  }
  return true;
}

}  // namespace kestu::shell::autostart
