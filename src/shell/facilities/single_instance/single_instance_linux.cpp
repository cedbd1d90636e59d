// Linux: GApplication's uniqueness on the D-Bus session bus. The running copy
// owns the bus name derived from the identifier and exports one action, which
// a later launch activates with its arguments, working directory and
// activation token. The running copy's GApplication is registered but never
// run: the action arrives through the default main context, which the GTK
// event loop iterates, so the handover lands on the main thread.
#include <gio/gio.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "base/callback_guard.h"
#include "shell/app.h"
#include "shell/facilities/single_instance/single_instance.h"

namespace kestu::shell::single_instance {
namespace {

constexpr const char* kActionName = "second-launch";
// (arguments, working directory, activation token), all byte strings: none of
// them has to be valid UTF-8.
constexpr const char* kActionType = "(aayayay)";

GVariant* bytes_variant(const std::string& text) {
  return g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, text.data(), text.size(), 1);
}

std::string variant_bytes(GVariant* value) {
  gsize size = 0;
  const void* data = g_variant_get_fixed_array(value, &size, 1);
  std::string text(static_cast<const char*>(data), size);
  // Senders that use g_variant_new_bytestring include the final NUL.
  if (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

std::optional<Handover> read_handover(GVariant* parameter) {
  if (parameter == nullptr || !g_variant_is_of_type(parameter, G_VARIANT_TYPE(kActionType))) {
    return std::nullopt;
  }
  Handover handover;
  GVariant* args = g_variant_get_child_value(parameter, 0);
  const gsize count = g_variant_n_children(args);
  for (gsize i = 0; i < count; ++i) {
    GVariant* arg = g_variant_get_child_value(args, i);
    handover.args.push_back(variant_bytes(arg));
    g_variant_unref(arg);
  }
  g_variant_unref(args);
  GVariant* cwd = g_variant_get_child_value(parameter, 1);
  handover.cwd = variant_bytes(cwd);
  g_variant_unref(cwd);
  GVariant* token = g_variant_get_child_value(parameter, 2);
  handover.activation_token = variant_bytes(token);
  g_variant_unref(token);
  return handover;
}

GVariant* write_handover(const Handover& handover) {
  GVariantBuilder args;
  g_variant_builder_init(&args, G_VARIANT_TYPE("aay"));
  for (const auto& arg : handover.args) g_variant_builder_add_value(&args, bytes_variant(arg));
  return g_variant_new("(aay@ay@ay)", &args, bytes_variant(handover.cwd),
                       bytes_variant(handover.activation_token));
}

std::string current_dir() {
  gchar* dir = g_get_current_dir();
  std::string text(dir);
  g_free(dir);
  return text;
}

// The token that lets this launch's window take the focus: Wayland's
// xdg-activation token or the X11 startup-notification id.
std::string launch_activation_token() {
  for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && value[0] != '\0') return value;
  }
  return {};
}

// Hands the later launch's token to the application's top-level windows, so
// that presenting one of them may take the focus, and ends the launch's
// start-up feedback.
void apply_activation_token(const std::string& token) {
  if (token.empty() || gdk_display_get_default() == nullptr) return;
  GList* windows = gtk_window_list_toplevels();
  for (GList* it = windows; it != nullptr; it = it->next) {
    auto* window = GTK_WINDOW(it->data);
    if (gtk_window_get_window_type(window) == GTK_WINDOW_TOPLEVEL) {
      gtk_window_set_startup_id(window, token.c_str());
    }
  }
  g_list_free(windows);
}

void end_startup_feedback(const std::string& token) {
  if (token.empty() || gdk_display_get_default() == nullptr) return;
  gdk_notify_startup_complete_with_id(token.c_str());
}

// One line on stderr: the program goes on without single instance.
void report_no_session_bus() {
  GError* error = nullptr;
  // GApplication keeps its connection error to itself; asking again costs
  // nothing when there is no bus.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  std::string reason = error != nullptr ? error->message : "no connection";
  g_clear_error(&error);
  if (bus != nullptr) g_object_unref(bus);
  // The reason may span lines; the report is one.
  for (char& c : reason) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  std::fprintf(stderr, "single-instance: no session bus (%s); single instance is off\n",
               reason.c_str());
}

}  // namespace

class SingleInstanceFacility::Platform {
 public:
  ~Platform() {
    if (action != nullptr) {
      g_signal_handlers_disconnect_by_data(action, this);
      g_object_unref(action);
    }
    if (application != nullptr) g_object_unref(application);
  }

  static void on_activate(GSimpleAction*, GVariant* parameter, gpointer data) {
    auto* self = static_cast<Platform*>(data);
    // A later launch's bytes reach the whole host from here: whatever they
    // make throw, the running copy stays up.
    guarded("second launch", [&] {
      auto handover = read_handover(parameter);
      if (!handover || !self->app) return;
      self->owner->receive(*self->app, std::move(*handover));
    });
  }

  SingleInstanceFacility* owner = nullptr;
  std::optional<App> app;
  GApplication* application = nullptr;
  GSimpleAction* action = nullptr;
};

SingleInstanceFacility::SingleInstanceFacility(SecondInstanceCallback on_second_instance,
                                               std::function<void()> on_handed_over)
    : on_second_instance_(std::move(on_second_instance)),
      on_handed_over_(or_exit(std::move(on_handed_over))) {}

SingleInstanceFacility::~SingleInstanceFacility() = default;

Status SingleInstanceFacility::initialize(App& app, const Json& /*settings*/) {
  const std::string& id = app.context().config.identity.identifier;
  if (!g_application_id_is_valid(id.c_str())) {
    return fail("single-instance: \"" + id + "\" is not a valid application id");
  }
  platform_ = std::make_unique<Platform>();
  platform_->owner = this;
  platform_->app = app;
  platform_->application = g_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS);
  platform_->action = g_simple_action_new(kActionName, G_VARIANT_TYPE(kActionType));
  g_signal_connect(platform_->action, "activate", G_CALLBACK(&Platform::on_activate),
                   platform_.get());
  g_action_map_add_action(G_ACTION_MAP(platform_->application), G_ACTION(platform_->action));

  GError* error = nullptr;
  if (!g_application_register(platform_->application, nullptr, &error)) {
    std::string text = "single-instance: ";
    text += error != nullptr ? error->message : "registration failed";
    g_clear_error(&error);
    platform_.reset();
    return fail(std::move(text));
  }
  // Without a session bus GApplication registers as a plain, non-unique
  // application: the program runs, but a later launch starts a second copy.
  if (g_application_get_dbus_connection(platform_->application) == nullptr) {
    report_no_session_bus();
    return {};
  }
  if (!g_application_get_is_remote(platform_->application)) return {};

  // A copy is running already: hand this launch over and end.
  Handover handover{app.args(), current_dir(), launch_activation_token()};
  g_action_group_activate_action(G_ACTION_GROUP(platform_->application), kActionName,
                                 write_handover(handover));
  // The activation is sent without waiting for an answer; make sure it has
  // left before the process ends.
  if (GDBusConnection* bus = g_application_get_dbus_connection(platform_->application)) {
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  }
  on_handed_over_();
  return {};
}

void SingleInstanceFacility::receive(App& app, Handover handover) {
  apply_activation_token(handover.activation_token);
  if (on_second_instance_) {
    on_second_instance_(app, std::move(handover.args), std::move(handover.cwd));
  }
  end_startup_feedback(handover.activation_token);
}

}  // namespace kestu::shell::single_instance
