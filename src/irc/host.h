// What the IRC bridge needs from the application that hosts it. The shell's
// application handle is adapted to this; tests give a recording fake.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string_view>

#include "base/result.h"

namespace kestu::irc {

class Irc;

class IrcHost {
 public:
  virtual ~IrcHost() = default;

  // Sends an event to every target of the application. Called from any thread
  // (connection threads included); a failure is ignored by the caller.
  virtual void emit_all(std::string_view event, const nlohmann::json& payload) = 0;

  // Runs job once on the blocking pool and waits until it has returned. Fails,
  // without running job, when the pool cannot take it (no thread to be had).
  virtual Status run_blocking(std::function<void()> job) = 0;

  // The process's one connection registry (the shell's managed state).
  virtual Irc& registry() = 0;
};

}  // namespace kestu::irc
