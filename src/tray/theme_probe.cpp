#include "tray/theme_probe.h"

#include <gio/gio.h>

#include <mutex>

namespace kestu::tray {
namespace {

// The blink loop asks every tick: a portal that does not answer quickly is
// treated as absent.
constexpr int kPortalTimeoutMs = 200;

std::mutex probe_mutex;
// Never destroyed: the detached blink thread may ask while the process ends.
std::shared_ptr<const ThemeProbe>* current_probe =
    new std::shared_ptr<const ThemeProbe>(std::make_shared<DesktopThemeProbe>());

std::optional<ColourScheme> scheme_of_portal_value(GVariant* value) {
  // Read answers v, which older portals wrap once more.
  while (value && g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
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

}  // namespace

std::optional<ColourScheme> portal_colour_scheme(const std::string& bus_address) {
  if (bus_address.empty()) return std::nullopt;
  GError* error = nullptr;
  GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
      bus_address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (!connection) {
    g_clear_error(&error);
    return std::nullopt;
  }
  GVariant* reply = g_dbus_connection_call_sync(
      connection, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
      "org.freedesktop.portal.Settings", "Read",
      g_variant_new("(ss)", "org.freedesktop.appearance", "color-scheme"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, kPortalTimeoutMs, nullptr, &error);
  g_clear_error(&error);
  g_dbus_connection_close_sync(connection, nullptr, nullptr);
  g_object_unref(connection);
  if (!reply) return std::nullopt;
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  g_variant_unref(reply);
  return scheme_of_portal_value(value);
}

std::optional<ColourScheme> gtk_colour_scheme(const std::string& settings_ini) {
  GKeyFile* file = g_key_file_new();
  std::optional<ColourScheme> scheme;
  if (g_key_file_load_from_file(file, settings_ini.c_str(), G_KEY_FILE_NONE, nullptr)) {
    GError* error = nullptr;
    gboolean dark =
        g_key_file_get_boolean(file, "Settings", "gtk-application-prefer-dark-theme", &error);
    if (!error) scheme = dark ? ColourScheme::Dark : ColourScheme::Light;
    g_clear_error(&error);
  }
  g_key_file_free(file);
  return scheme;
}

std::optional<ColourScheme> DesktopThemeProbe::colour_scheme() const {
  // A private connection each time: nothing of the program's own is shared
  // between the threads that ask.
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  // Without a session bus GLib offers to start one (dbus-launch): never from
  // a probe that runs every tick.
  if (address && g_str_has_prefix(address, "autolaunch:")) g_clear_pointer(&address, g_free);
  auto scheme = portal_colour_scheme(address ? address : "");
  g_free(address);
  if (scheme) return scheme;
  gchar* ini = g_build_filename(g_get_user_config_dir(), "gtk-3.0", "settings.ini", nullptr);
  scheme = gtk_colour_scheme(ini);
  g_free(ini);
  return scheme;
}

void set_theme_probe(std::shared_ptr<const ThemeProbe> probe) {
  std::lock_guard lock(probe_mutex);
  *current_probe = std::move(probe);
}

TrayIconVariant theme_variant() {
  std::shared_ptr<const ThemeProbe> probe;
  {
    std::lock_guard lock(probe_mutex);
    probe = *current_probe;
  }
  auto scheme = probe ? probe->colour_scheme() : std::nullopt;
  return scheme == ColourScheme::Light ? TrayIconVariant::Black : TrayIconVariant::White;
}

}  // namespace kestu::tray
