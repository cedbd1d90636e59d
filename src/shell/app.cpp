/*
 * Passes calls on to the shared AppState, its backend or its event emitter; the handle holds
 * nothing else, so copies act on the same application. Adding a facility takes several steps: it
 * is checked, initialized and then registered.
 */
#include "shell/app.h"

#include <utility>

#include "shell/app_state.h"

namespace kestu::shell {

std::shared_ptr<Window> App::window(std::string_view label) const {
  return state_->find_window(label);
}

std::vector<std::shared_ptr<Window>> App::windows() const {
  return state_->windows();
}

// The match is on the exact type: an object registered under a derived class is not found by its
// base. The pointer is borrowed from the managed map.
void* App::state_ptr(std::type_index type) const {
  auto it = state_->managed.find(type);
  return it == state_->managed.end() ? nullptr : it->second.get();
}

Status App::emit(std::string_view event, const Json& payload) const {
  return state_->emitter->emit(std::nullopt, event, payload);
}

Status App::emit_to(std::string_view target, std::string_view event, const Json& payload) const {
  return state_->emitter->emit(std::string(target), event, payload);
}

ListenerId App::listen(std::string event,
                       std::function<void(const std::string& payload)> handler) const {
  return state_->listen(std::move(event), std::move(handler));
}

void App::unlisten(ListenerId id) const {
  state_->unlisten(id);
}

void App::trigger(std::string_view event, const std::string& payload) const {
  state_->trigger(event, payload);
}

Facility* App::facility(std::string_view name) const {
  return state_->find_facility(name);
}

Status App::add_facility(std::unique_ptr<Facility> facility) const {
  if (!facility) return fail("no facility given");
  std::string name(facility->name());
  if (is_reserved_facility_name(name)) return fail("facility name " + name + " is reserved");
  if (state_->find_facility(name)) return fail("facility " + name + " is already registered");
  auto it = state_->context.config.plugins.find(name);
  // A facility without an entry in the configuration gets a null JSON value.
  const Json settings = it == state_->context.config.plugins.end() ? Json() : it->second;
  App self(*this);
  // Initialized before it is stored, so a failure leaves nothing registered, and a lookup by name
  // finds it only after this step has succeeded.
  KESTU_TRY_VOID(facility->initialize(self, settings));
  state_->add_facility(std::move(facility));
  return {};
}

void App::exit(int code) const {
  state_->request_exit(code);
}

void App::run_on_main(std::function<void()> fn) const {
  state_->backend->post(std::move(fn));
}

bool App::on_main_thread() const {
  return state_->backend->on_main_thread();
}

const Context& App::context() const {
  return state_->context;
}

const std::vector<std::string>& App::args() const {
  return state_->args;
}

}  // namespace kestu::shell
