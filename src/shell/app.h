// The application handle: a cheap, copyable reference to the running
// application, handed to hooks, facilities and command bodies.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "base/result.h"
#include "shell/async_runtime.h"
#include "shell/context.h"
#include "shell/facility.h"
#include "shell/json.h"
#include "shell/window.h"

namespace kestu::shell {

class AppState;  // the shell's inner state, shared by every App copy

using ListenerId = unsigned long;

class App {
 public:
  explicit App(std::shared_ptr<AppState> state) : state_(std::move(state)) {}

  // Window lookup by label; nullptr when there is none.
  std::shared_ptr<Window> window(std::string_view label) const;
  std::vector<std::shared_ptr<Window>> windows() const;

  // Managed state registered at start-up, found by type; nullptr when absent.
  template <class T>
  T* state() const {
    return static_cast<T*>(state_ptr(std::type_index(typeid(T))));
  }

  // Sends an event to the pages of every window, or of the windows labelled
  // target. Safe from any thread: delivered on the main thread, in order,
  // events of one turn of the loop batched into one script per page.
  Status emit(std::string_view event, const Json& payload) const;
  Status emit_to(std::string_view target, std::string_view event, const Json& payload) const;

  // Application-wide (host-side) events, e.g. "deep-link://new-url", whose
  // payload is a JSON text. Handlers run on the thread that triggers the event.
  ListenerId listen(std::string event,
                    std::function<void(const std::string& payload)> handler) const;
  void unlisten(ListenerId id) const;
  void trigger(std::string_view event, const std::string& payload) const;

  // A registered facility by name; nullptr when it is not registered.
  Facility* facility(std::string_view name) const;
  // A facility added after start (the setup hook adds the updater this way).
  Status add_facility(std::unique_ptr<Facility> facility) const;

  // Asks the event loop to end; the process then exits with code.
  void exit(int code) const;
  // Runs fn on the main thread. Safe from any thread.
  void run_on_main(std::function<void()> fn) const;
  bool on_main_thread() const;

  AsyncRuntime& runtime() const { return AsyncRuntime::instance(); }
  const Context& context() const;
  // The process's command-line arguments, the program's own path first.
  const std::vector<std::string>& args() const;

  AppState& inner() const { return *state_; }

 private:
  void* state_ptr(std::type_index type) const;
  std::shared_ptr<AppState> state_;
};

// The handle of the application a call reached.
inline App app_of(const Invoke& call) {
  return App(call.app_state);
}

}  // namespace kestu::shell
