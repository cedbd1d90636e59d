#include "tray/theme_probe.h"

#include <gio/gio.h>

#include <mutex>

#include "tray/portal_scheme.h"

namespace kestu::tray {
namespace {

std::mutex probe_mutex;
// Never destroyed: the detached blink thread may ask while the process ends.
std::shared_ptr<const ThemeProbe>* current_probe =
    new std::shared_ptr<const ThemeProbe>(std::make_shared<DesktopThemeProbe>());

std::string session_bus_address() {
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  // Without a session bus GLib offers to start one (dbus-launch): never from
  // a probe that the blink loop asks.
  std::string text = address && !g_str_has_prefix(address, "autolaunch:") ? address : "";
  g_free(address);
  return text;
}

}  // namespace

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
  // One watch for the process, made on first use; never destroyed, like the
  // probe itself.
  static PortalSchemeWatch* const portal = new PortalSchemeWatch(session_bus_address());
  auto scheme = portal->current();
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
