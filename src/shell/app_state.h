// The shell's inner state behind every App copy. Made by Builder::build;
// read by the bridge, the emitter and the runner. Not for the program's code.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "shell/app.h"
#include "shell/backend.h"
#include "shell/context.h"
#include "shell/event_emitter.h"
#include "shell/facility.h"
#include "shell/invoke.h"
#include "shell/resource_table.h"

namespace kestu::shell {

// Names the shell keeps for its own command groups and built-in facilities;
// no registered facility may take one.
inline constexpr std::array<std::string_view, 10> kReservedFacilityNames = {
    "core", "window", "webview", "app", "event", "path", "image", "menu", "tray", "resources"};
bool is_reserved_facility_name(std::string_view name);

class AppState : public std::enable_shared_from_this<AppState> {
 public:
  using WindowEventHook = std::function<void(App&, Window&, WindowEvent&)>;

  AppState(Context context, std::unique_ptr<Backend> backend, std::vector<std::string> args,
           std::string invoke_key);

  // Fixed once built.
  const Context context;
  const std::unique_ptr<Backend> backend;
  const std::vector<std::string> args;
  const std::string invoke_key;
  std::map<std::type_index, std::shared_ptr<void>> managed;
  CommandHandler command_handler;
  std::vector<WindowEventHook> window_event_hooks;
  std::shared_ptr<EventEmitter> emitter;
  // What the pages made and hold by id (images); locks on its own.
  ResourceTable resources;

  // Windows in creation order. Lookups are safe from any thread.
  void add_window(std::shared_ptr<Window> window);
  void remove_window(const Window& window);  // returns once it is gone from the registry
  std::shared_ptr<Window> find_window(std::string_view label) const;
  std::vector<std::shared_ptr<Window>> windows() const;

  // Facilities in registration order; pointers stay valid for the state's life.
  void add_facility(std::unique_ptr<Facility> facility);
  Facility* find_facility(std::string_view name) const;

  // Host-side listeners.
  ListenerId listen(std::string event, std::function<void(const std::string&)> handler);
  void unlisten(ListenerId id);
  void trigger(std::string_view event, const std::string& payload) const;

  // Exit before the loop runs is remembered and ends run() at once.
  void request_exit(int code);
  void set_running(bool running);
  std::optional<int> pending_exit() const;

  // The window event from the backend: every hook in order, then the shell's
  // own bookkeeping (a destroyed window leaves the registry).
  void on_window_event(Window& window, WindowEvent& event);

 private:
  mutable std::mutex windows_mutex_;
  std::vector<std::shared_ptr<Window>> windows_;

  mutable std::mutex facilities_mutex_;
  std::vector<std::unique_ptr<Facility>> facilities_;

  struct Listener {
    std::string event;
    std::shared_ptr<std::function<void(const std::string&)>> handler;
  };
  mutable std::mutex listeners_mutex_;
  std::map<ListenerId, Listener> listeners_;
  ListenerId next_listener_ = 1;

  mutable std::mutex exit_mutex_;
  bool running_ = false;
  std::optional<int> pending_exit_;
};

}  // namespace kestu::shell
