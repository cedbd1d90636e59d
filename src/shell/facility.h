// A facility ("plugin") of the shell, registered by name at start-up and
// initialised in registration order when the application is built.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "shell/invoke.h"
#include "shell/json.h"

namespace kestu::shell {

class App;

class Facility {
 public:
  virtual ~Facility() = default;
  // Registration name; also the key of its settings section and the prefix of
  // its page-side commands ("plugin:NAME|command").
  virtual std::string_view name() const = 0;
  // Called once, in registration order, before any window exists. settings is
  // the facility's section of the configuration, or null when it has none.
  virtual Status initialize(App& app, const Json& settings) = 0;
  // A page's call of "plugin:NAME|command", after the shell's checks. Return
  // false for an unknown command (the shell answers "not found").
  virtual bool handle_command(App&, std::string_view /*command*/, Invoke& /*call*/) {
    return false;
  }
};

}  // namespace kestu::shell
