// The shell's start-up description, assembled by the program before the
// application is built: facilities, managed state and the three hooks.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "base/result.h"
#include "shell/app.h"
#include "shell/backend.h"
#include "shell/context.h"
#include "shell/facility.h"
#include "shell/invoke.h"

namespace kestu::shell {

using SetupHook = std::function<Status(App&)>;
using WindowEventHook = std::function<void(App&, Window&, WindowEvent&)>;

class Runner;

class Builder {
 public:
  // The shell's defaults: no facilities, no managed state, a command handler
  // that recognises nothing, a setup hook that does nothing, no window-event
  // hooks. The per-process invoke key is made here.
  Builder();
  ~Builder();
  Builder(Builder&&) noexcept;
  Builder& operator=(Builder&&) noexcept;

  // Refuses names reserved for the shell's own facilities (and duplicates).
  Status register_facility(std::unique_ptr<Facility> facility);
  template <class T>
  Status manage(T value) {
    return manage_any(std::type_index(typeid(T)), std::make_shared<T>(std::move(value)));
  }
  // The same for a type that cannot move (one holding a mutex): made in place.
  template <class T, class... Args>
  Status manage_new(Args&&... args) {
    return manage_any(std::type_index(typeid(T)), std::make_shared<T>(std::forward<Args>(args)...));
  }
  void set_command_handler(CommandHandler handler);
  void set_setup(SetupHook hook);
  void add_window_event_hook(WindowEventHook hook);

  // Builds the application on backend: event loop, the shell's built-in
  // facilities, then the registered ones in order, each initialised with its
  // section of context.config.plugins (null when it has none) and visible to
  // App::facility once initialised. The error is the failing step's text.
  // Consumes the description: build once.
  Result<std::unique_ptr<Runner>> build(Context context, std::unique_ptr<Backend> backend,
                                        std::vector<std::string> args);

  const std::string& invoke_key() const;  // for tests; never logged

 private:
  Status manage_any(std::type_index type, std::shared_ptr<void> value);
  struct Description;
  std::unique_ptr<Description> d_;
};

class Runner {
 public:
  virtual ~Runner() = default;
  virtual App app() = 0;
  // Runs the event loop on the calling thread: creates the configured windows
  // when the loop is ready, then calls the setup hook. Returns the exit code.
  // A failure of window creation or setup writes "Failed to setup app: ..."
  // to stderr and ends the loop with exit code 1, which run() returns. An
  // exit asked for before run() (a facility handing over) returns at once.
  virtual int run() = 0;
};

}  // namespace kestu::shell
