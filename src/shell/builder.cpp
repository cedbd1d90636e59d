#include "shell/builder.h"

#include <cstdio>
#include <map>
#include <utility>

#include "base/callback_guard.h"
#include "shell/app_state.h"
#include "shell/bridge.h"
#include "shell/webview_setup.h"
#include "shell/z85.h"

namespace kestu::shell {

struct Builder::Description {
  // Kept as a Result because a constructor cannot return an error; build reports the failure.
  Result<std::string> invoke_key = make_invoke_key();
  std::vector<std::unique_ptr<Facility>> facilities;
  // Holds one value per type. The shared pointer remembers how to destroy the real type although
  // it is stored as void.
  std::map<std::type_index, std::shared_ptr<void>> managed;
  CommandHandler command_handler = [](Invoke) { return false; };
  SetupHook setup = [](App&) -> Status { return {}; };
  std::vector<WindowEventHook> window_event_hooks;
};

namespace {

// Holds the state strongly, which keeps the windows' weak callbacks working while the loop runs.
class ShellRunner final : public Runner {
 public:
  ShellRunner(std::shared_ptr<AppState> state, SetupHook setup)
      : state_(std::move(state)), setup_(std::move(setup)) {}

  App app() override { return App(state_); }
  int run() override;

 private:
  Status create_windows();
  WebViewSetup webview_setup(const WindowConfig& window) const;

  std::shared_ptr<AppState> state_;
  SetupHook setup_;
};

WebViewSetup ShellRunner::webview_setup(const WindowConfig& window) const {
  const Context& context = state_->context;
  std::weak_ptr<AppState> weak = state_;
  WebViewSetup setup;
  setup.scheme = kShellScheme;
  setup.local_host = kShellHost;
  setup.start_url = start_url(window, context);
  setup.serve = [weak](const SchemeRequest& request) {
    if (auto state = weak.lock()) return serve_scheme_request(state->context, request);
    return SchemeResponse{.status = 500, .content_type = "text/plain"};
  };
  setup.script_origins = own_origin_patterns(context);
  setup.main_world_script = main_world_script(context.bridge_scripts, state_->backend->os_name());
  // Left empty: the backend puts in the relay that belongs to its web view.
  setup.isolated_world_script.clear();
  setup.invoke_key = state_->invoke_key;
  // These run inside the web view's and the window's signals: nothing may
  // throw past them. A call whose handling threw is rejected with the fault.
  setup.on_message = [weak, label = window.label](std::string message, Reply reply) {
    auto state = weak.lock();
    if (!state) return;
    const Reply kept = reply;
    guarded(
        "bridge message", [&] { handle_bridge_message(state, label, message, std::move(reply)); },
        [&](const char* what) { kept.reject(Json(std::string("the command failed: ") + what)); });
  };
  setup.on_new_window = [weak, label = window.label](std::string url) {
    if (auto state = weak.lock())
      guarded("new window", [&] { open_new_window_address(state, label, std::move(url)); });
  };
  setup.on_window_event = [weak](Window& w, WindowEvent& event) {
    if (auto state = weak.lock())
      guarded("window event", [&] { state->on_window_event(w, event); });
  };
  return setup;
}

// Stops at the first failure; windows created before it stay registered.
Status ShellRunner::create_windows() {
  for (const auto& config : state_->context.config.windows) {
    if (!config.create) continue;
    auto window = KESTU_TRY(state_->backend->create_window(config, webview_setup(config)));
    state_->add_window(std::move(window));
  }
  return {};
}

int ShellRunner::run() {
  // Checked before the loop starts, since a backend may forget earlier exit codes when it runs, as
  // TestBackend does.
  if (auto code = state_->pending_exit()) return *code;
  state_->set_running(true);
  int code = state_->backend->run([this] {
    // Setup runs only if every window was created, so the hook can count on them.
    Status status = create_windows();
    if (status) {
      App app(state_);
      status = setup_(app);
    }
    if (!status) {
      std::fprintf(stderr, "Failed to setup app: %s\n", status.error().c_str());
      std::fflush(stderr);
      // Only asks the loop to end; run returns the code after this callback has finished.
      state_->backend->exit(1);
    }
  });
  state_->set_running(false);
  return code;
}

}  // namespace

Builder::Builder() : d_(std::make_unique<Description>()) {}
// The destructor and moves are defined here because Description is incomplete in the header, and
// unique_ptr needs the full type to delete it.
Builder::~Builder() = default;
Builder::Builder(Builder&&) noexcept = default;
Builder& Builder::operator=(Builder&&) noexcept = default;

// Registration order is also the order in which build initialises the facilities.
Status Builder::register_facility(std::unique_ptr<Facility> facility) {
  if (!facility) return fail("no facility given");
  std::string name(facility->name());
  if (is_reserved_facility_name(name)) return fail("facility name " + name + " is reserved");
  for (const auto& f : d_->facilities)
    if (f->name() == name) return fail("facility " + name + " is already registered");
  d_->facilities.push_back(std::move(facility));
  return {};
}

Status Builder::manage_any(std::type_index type, std::shared_ptr<void> value) {
  // emplace leaves an existing entry alone, so on a duplicate the first value stays and the new
  // one is discarded.
  if (!d_->managed.emplace(type, std::move(value)).second)
    return fail(std::string("state of type ") + type.name() + " is already managed");
  return {};
}

// Replaces the earlier handler. An empty one is allowed: the bridge then answers that the command
// was not found.
void Builder::set_command_handler(CommandHandler handler) {
  d_->command_handler = std::move(handler);
}

// The hook must be callable, as run invokes it without testing for an empty one.
void Builder::set_setup(SetupHook hook) {
  d_->setup = std::move(hook);
}

void Builder::add_window_event_hook(WindowEventHook hook) {
  d_->window_event_hooks.push_back(std::move(hook));
}

const std::string& Builder::invoke_key() const {
  // Static so that the returned reference stays valid when no key could be made.
  static const std::string none;
  return d_->invoke_key ? *d_->invoke_key : none;
}

Result<std::unique_ptr<Runner>> Builder::build(Context context, std::unique_ptr<Backend> backend,
                                               std::vector<std::string> args) {
  if (!d_->invoke_key) return fail(d_->invoke_key.error());
  if (!backend) return fail("no backend given");
  backend->set_identity(context.config.identity);
  KESTU_TRY_VOID(backend->create_event_loop());
  if (context.default_window_icon) backend->set_default_icon(*context.default_window_icon);
  if (context.assets) context.assets->setup_assets();

  auto state = std::make_shared<AppState>(std::move(context), std::move(backend), std::move(args),
                                          *d_->invoke_key);
  state->managed = std::move(d_->managed);
  state->command_handler = std::move(d_->command_handler);
  state->window_event_hooks = std::move(d_->window_event_hooks);
  std::weak_ptr<AppState> weak = state;
  state->emitter = std::make_shared<EventEmitter>(
      [weak](std::function<void()> job) {
        if (auto s = weak.lock()) s->backend->post(std::move(job));
      },
      [weak] {
        auto s = weak.lock();
        return s ? s->windows() : std::vector<std::shared_ptr<Window>>{};
      });

  // The shell's own groups (window, app, event) need no set-up; the
  // registered facilities are initialised in order, each with its section of
  // the settings, and become visible to the others once initialised.
  App app(state);
  for (auto& facility : d_->facilities) {
    auto it = state->context.config.plugins.find(std::string(facility->name()));
    const Json settings = it == state->context.config.plugins.end() ? Json() : it->second;
    KESTU_TRY_VOID(facility->initialize(app, settings));
    state->add_facility(std::move(facility));
  }
  d_->facilities.clear();

  std::unique_ptr<Runner> runner =
      std::make_unique<ShellRunner>(std::move(state), std::move(d_->setup));
  return runner;
}

}  // namespace kestu::shell
