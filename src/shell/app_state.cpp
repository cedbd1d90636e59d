/*
 * Holds what all App copies share: windows, facilities, listeners and the exit request, each under
 * its own lock, so calls may come from several threads. Lookups return copies or pointers that are
 * used after the lock is released, and event handlers run unlocked. An exit asked for before the
 * loop runs is kept for pending_exit; later ones go to the backend on the main thread. The
 * destruction of the last window leads to such a request.
 */
#include "shell/app_state.h"

#include <algorithm>
#include <utility>

namespace kestu::shell {

bool is_reserved_facility_name(std::string_view name) {
  return std::find(kReservedFacilityNames.begin(), kReservedFacilityNames.end(), name) !=
         kReservedFacilityNames.end();
}

AppState::AppState(Context context_in, std::unique_ptr<Backend> backend_in,
                   std::vector<std::string> args_in, std::string invoke_key_in)
    : context(std::move(context_in)),
      backend(std::move(backend_in)),
      args(std::move(args_in)),
      invoke_key(std::move(invoke_key_in)) {}

void AppState::add_window(std::shared_ptr<Window> window) {
  std::lock_guard lock(windows_mutex_);
  windows_.push_back(std::move(window));
}

// Finds the window by address, not label; an unlisted one changes nothing. Locals are destroyed in
// reverse order, so the lock is released before the removed window is.
void AppState::remove_window(const Window& window) {
  std::shared_ptr<Window> removed;  // released outside the lock
  std::lock_guard lock(windows_mutex_);
  auto it = std::find_if(windows_.begin(), windows_.end(),
                         [&](const auto& w) { return w.get() == &window; });
  if (it == windows_.end()) return;
  removed = std::move(*it);
  windows_.erase(it);
}

std::shared_ptr<Window> AppState::find_window(std::string_view label) const {
  std::lock_guard lock(windows_mutex_);
  for (const auto& w : windows_)
    if (w->label() == label) return w;
  return nullptr;
}

std::vector<std::shared_ptr<Window>> AppState::windows() const {
  std::lock_guard lock(windows_mutex_);
  return windows_;
}

void AppState::add_facility(std::unique_ptr<Facility> facility) {
  std::lock_guard lock(facilities_mutex_);
  facilities_.push_back(std::move(facility));
}

// The pointer stays valid as the list grows, since growth moves only the owning pointers.
Facility* AppState::find_facility(std::string_view name) const {
  std::lock_guard lock(facilities_mutex_);
  for (const auto& f : facilities_)
    if (f->name() == name) return f.get();
  return nullptr;
}

ListenerId AppState::listen(std::string event, std::function<void(const std::string&)> handler) {
  std::lock_guard lock(listeners_mutex_);
  ListenerId id = next_listener_++;
  listeners_.emplace(
      id, Listener{std::move(event),
                   std::make_shared<std::function<void(const std::string&)>>(std::move(handler))});
  return id;
}

// A trigger that has already collected its handlers still runs this one, since it shares ownership
// of the handler.
void AppState::unlisten(ListenerId id) {
  std::lock_guard lock(listeners_mutex_);
  listeners_.erase(id);
}

void AppState::trigger(std::string_view event, const std::string& payload) const {
  // Handlers run outside the lock so they may listen, unlisten or trigger.
  std::vector<std::shared_ptr<std::function<void(const std::string&)>>> matching;
  {
    std::lock_guard lock(listeners_mutex_);
    for (const auto& [id, l] : listeners_)
      if (l.event == event) matching.push_back(l.handler);
  }
  for (const auto& h : matching) (*h)(payload);
}

void AppState::request_exit(int code) {
  {
    std::lock_guard lock(exit_mutex_);
    if (!running_) {
      // The first code wins: requests for 3 and then 0 before the loop runs leave 3.
      if (!pending_exit_) pending_exit_ = code;
      return;
    }
  }
  if (backend->on_main_thread()) {
    backend->exit(code);
  } else {
    // The weak pointer lets a queued exit do nothing once the state is gone, without keeping it
    // alive.
    backend->post([weak = weak_from_this(), code] {
      if (auto self = weak.lock()) self->backend->exit(code);
    });
  }
}

void AppState::set_running(bool running) {
  std::lock_guard lock(exit_mutex_);
  running_ = running;
}

std::optional<int> AppState::pending_exit() const {
  std::lock_guard lock(exit_mutex_);
  return pending_exit_;
}

void AppState::on_window_event(Window& window, WindowEvent& event) {
  App app(shared_from_this());
  // Hooks run while the window is still listed, so one that adds another window on Destroyed keeps
  // the loop running.
  for (const auto& hook : window_event_hooks) hook(app, window, event);
  if (event.kind() != WindowEventKind::Destroyed) return;
  remove_window(window);
  // Nothing is left to show or to close: end the loop like a quit would.
  if (windows().empty()) request_exit(0);
}

}  // namespace kestu::shell
