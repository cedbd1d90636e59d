/*
 * Asks the desktop portal for its colour scheme and remembers the answer until a bus signal
 * changes it. A call to current() first runs the handlers of signals that have arrived, then
 * returns the remembered scheme or, when none is known, sends one Read. Signal handlers and
 * readers meet in the fields under mutex_, and generation_ tells a reader whether a signal
 * overtook its question. The mutex is not held while signals are dispatched or the portal is
 * asked, because the handlers lock it themselves and a Read may block for the whole timeout.
 */
#include "tray/portal_scheme.h"

namespace kestu::tray {
namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettingsInterface = "org.freedesktop.portal.Settings";
constexpr const char* kAppearance = "org.freedesktop.appearance";
constexpr const char* kColourSchemeKey = "color-scheme";

// A portal that does not answer quickly is treated as absent: the blink loop
// may be the one asking.
constexpr int kPortalTimeoutMs = 200;

// Takes value (owned).
std::optional<ColourScheme> scheme_of_portal_value(GVariant* value) {
  // Read answers v, which older portals wrap once more.
  while (value && g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
    // The inner value comes with its own reference, so the outer one can go first. With a doubly
    // wrapped uint32 1, read_portal has taken off one layer, one pass here takes off the other,
    // and the result is Dark.
    GVariant* inner = g_variant_get_variant(value);
    g_variant_unref(value);
    value = inner;
  }
  std::optional<ColourScheme> scheme;
  if (value && g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) {
    switch (g_variant_get_uint32(value)) {
      case 1:
        scheme = ColourScheme::Dark;
        break;
      case 2:
        scheme = ColourScheme::Light;
        break;
      default:
        break;  // 0: no preference
    }
  }
  if (value) g_variant_unref(value);
  return scheme;
}

struct PortalAnswer {
  std::optional<ColourScheme> scheme;
  // False when the portal did not answer in time: worth asking again.
  bool settled = true;
  // The unique name that answered (the bus itself when there is no portal).
  std::string answered_by;
};

// Blocks the calling thread for at most kPortalTimeoutMs. An error message from the bus is still a
// reply: it fails the type check below and leaves scheme empty but settled, so a missing portal is
// remembered and not asked for at each tick.
PortalAnswer read_portal(GDBusConnection* connection) {
  GDBusMessage* call =
      g_dbus_message_new_method_call(kPortalName, kPortalPath, kSettingsInterface, "Read");
  g_dbus_message_set_body(call, g_variant_new("(ss)", kAppearance, kColourSchemeKey));
  // Asking must not make the bus launch a portal; without one the bus answers with an error at
  // once.
  g_dbus_message_set_flags(call, G_DBUS_MESSAGE_FLAGS_NO_AUTO_START);
  GError* error = nullptr;
  GDBusMessage* reply = g_dbus_connection_send_message_with_reply_sync(
      connection, call, G_DBUS_SEND_MESSAGE_FLAGS_NONE, kPortalTimeoutMs, nullptr, nullptr, &error);
  g_object_unref(call);
  PortalAnswer answer;
  if (!reply) {
    answer.settled = !g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT);
    g_clear_error(&error);
    return answer;
  }
  // Sender and body belong to the reply, so the name is copied before the reply is released.
  if (const gchar* sender = g_dbus_message_get_sender(reply)) answer.answered_by = sender;
  GVariant* body = g_dbus_message_get_body(reply);
  if (g_dbus_message_get_message_type(reply) == G_DBUS_MESSAGE_TYPE_METHOD_RETURN && body &&
      g_variant_is_of_type(body, G_VARIANT_TYPE("(v)"))) {
    GVariant* value = nullptr;
    g_variant_get(body, "(v)", &value);
    answer.scheme = scheme_of_portal_value(value);
  }
  g_object_unref(reply);
  return answer;
}

}  // namespace

std::optional<ColourScheme> portal_colour_scheme(GDBusConnection* connection) {
  if (!connection) return std::nullopt;
  return read_portal(connection).scheme;
}

PortalSchemeWatch::PortalSchemeWatch(const std::string& bus_address) {
  if (bus_address.empty()) return;
  GError* error = nullptr;
  connection_ = g_dbus_connection_new_for_address_sync(
      bus_address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  g_clear_error(&error);
  if (!connection_) return;
  // Losing the bus must not end the process.
  g_dbus_connection_set_exit_on_close(connection_, FALSE);
  signals_ = g_main_context_new();
  subscribe();
}

// Unsubscribing comes before the close and the releases, since both handlers hold a bare pointer
// to this watch.
PortalSchemeWatch::~PortalSchemeWatch() {
  if (!connection_) return;
  g_dbus_connection_signal_unsubscribe(connection_, setting_subscription_);
  g_dbus_connection_signal_unsubscribe(connection_, owner_subscription_);
  g_dbus_connection_close_sync(connection_, nullptr, nullptr);
  g_object_unref(connection_);
  g_main_context_unref(signals_);
}

void PortalSchemeWatch::subscribe() {
  // Subscriptions deliver to the thread-default context of their making.
  g_main_context_push_thread_default(signals_);
  // The last filter matches the first argument, the namespace. Other keys of that namespace still
  // arrive, which is why on_setting_changed checks the key again.
  setting_subscription_ = g_dbus_connection_signal_subscribe(
      connection_, kPortalName, kSettingsInterface, "SettingChanged", kPortalPath, kAppearance,
      G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
         GVariant* parameters, gpointer self) {
        static_cast<PortalSchemeWatch*>(self)->on_setting_changed(parameters);
      },
      this, nullptr);
  // A portal that starts, stops or is replaced is asked again.
  owner_subscription_ = g_dbus_connection_signal_subscribe(
      connection_, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
      "/org/freedesktop/DBus", kPortalName, G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
         GVariant* parameters,
         gpointer self) { static_cast<PortalSchemeWatch*>(self)->on_owner_changed(parameters); },
      this, nullptr);
  g_main_context_pop_thread_default(signals_);
}

void PortalSchemeWatch::dispatch_signals() {
  // Another thread turning it already delivers what is there.
  if (!g_main_context_acquire(signals_)) return;
  // FALSE keeps an iteration from waiting: the loop ends as soon as nothing is ready.
  while (g_main_context_iteration(signals_, FALSE)) {
  }
  g_main_context_release(signals_);
}

void PortalSchemeWatch::on_setting_changed(GVariant* parameters) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
  const gchar* ns = nullptr;
  const gchar* key = nullptr;
  GVariant* value = nullptr;
  // The two strings are borrowed from parameters, but value is a new reference that each path has
  // to release or hand on.
  g_variant_get(parameters, "(&s&sv)", &ns, &key, &value);
  if (g_strcmp0(ns, kAppearance) != 0 || g_strcmp0(key, kColourSchemeKey) != 0) {
    g_variant_unref(value);
    return;
  }
  const auto scheme = scheme_of_portal_value(value);
  std::lock_guard lock(mutex_);
  scheme_ = scheme;
  known_ = true;
  ++generation_;
}

void PortalSchemeWatch::on_owner_changed(GVariant* parameters) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sss)"))) return;
  const gchar* new_owner = nullptr;
  g_variant_get(parameters, "(&s&s&s)", nullptr, nullptr, &new_owner);
  std::lock_guard lock(mutex_);
  // The news may come after an answer of the new owner itself.
  if (known_ && answered_by_ == new_owner) return;
  // The old scheme_ stays in place but is no longer trusted, so the next current() asks the new
  // owner.
  known_ = false;
  ++generation_;
}

std::optional<ColourScheme> PortalSchemeWatch::current() {
  if (!connection_) return std::nullopt;
  dispatch_signals();
  unsigned generation = 0;
  {
    std::lock_guard lock(mutex_);
    if (known_) return scheme_;
    generation = generation_;
  }
  // Asked without the lock: another thread may ask at the same time, and
  // both keep the same answer.
  const PortalAnswer answer = read_portal(connection_);
  std::lock_guard lock(mutex_);
  // A signal came during the Read. If generation went from 4 to 5 through SettingChanged, known_
  // is true and the signal's scheme wins; if the owner changed, this answer is returned but not
  // kept, and the next call asks again.
  if (generation != generation_) return known_ ? scheme_ : answer.scheme;
  scheme_ = answer.scheme;
  // After a timeout this stays false, so the next call sends another Read.
  known_ = answer.settled;
  answered_by_ = answer.answered_by;
  return answer.scheme;
}

}  // namespace kestu::tray
