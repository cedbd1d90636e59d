/*
 * Copies GDK's monitor records and GTK's theme settings into the shell's own value types, so
 * callers hold nothing that belongs to GDK. The lookups differ in how they pick a GdkMonitor and
 * leave the conversion to monitor_of(), whose null check turns a missing monitor into an empty
 * result.
 */
#include "shell/backends/gtk/gtk_monitors.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace kestu::shell::gtk {

std::optional<Monitor> monitor_of(GdkMonitor* monitor) {
  if (!monitor) return std::nullopt;
  GdkRectangle geometry{};
  GdkRectangle work_area{};
  gdk_monitor_get_geometry(monitor, &geometry);
  gdk_monitor_get_workarea(monitor, &work_area);
  Monitor out;
  // A monitor may report no model; the name then keeps its default.
  if (const char* model = gdk_monitor_get_model(monitor)) out.name = model;
  out.position = {geometry.x, geometry.y};
  out.size = {geometry.width, geometry.height};
  out.scale_factor = static_cast<double>(gdk_monitor_get_scale_factor(monitor));
  out.work_area_position = {work_area.x, work_area.y};
  out.work_area_size = {work_area.width, work_area.height};
  return out;
}

std::optional<Monitor> monitor_at_point(GdkDisplay* display, Position point) {
  // gdk_display_get_monitor_at_point gives the nearest monitor; a point on
  // none of them has none.
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    GdkRectangle geometry{};
    gdk_monitor_get_geometry(monitor, &geometry);
    // Right and bottom edges are exclusive, so neighbours do not overlap: of two 1920-pixel-wide
    // monitors at x 0 and 1920, the point x = 1920 belongs to the second alone.
    if (point.x >= geometry.x && point.x < geometry.x + geometry.width && point.y >= geometry.y &&
        point.y < geometry.y + geometry.height) {
      return monitor_of(monitor);
    }
  }
  return std::nullopt;
}

std::optional<Monitor> display_primary_monitor(GdkDisplay* display) {
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  if (!primary && gdk_display_get_n_monitors(display) > 0)
    primary = gdk_display_get_monitor(display, 0);
  // With no monitors at all, primary is still null here and the result is nullopt.
  return monitor_of(primary);
}

std::vector<Monitor> display_monitors(GdkDisplay* display) {
  std::vector<Monitor> out;
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    if (auto monitor = monitor_of(gdk_display_get_monitor(display, i))) out.push_back(*monitor);
  }
  return out;
}

std::optional<Theme> settings_theme(GtkSettings* settings) {
  if (!settings) return std::nullopt;
  gboolean prefer_dark = FALSE;
  gchar* name = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &name,
               nullptr);
  std::string theme_name = name ? name : "";
  // g_object_get handed out a copy of the string, which is ours to free.
  g_free(name);
  // Lower case makes the suffix test ignore case: "Adwaita-Dark" becomes "adwaita-dark" and counts
  // as dark. The lambda takes unsigned char because tolower is undefined for most negative values.
  std::transform(theme_name.begin(), theme_name.end(), theme_name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // Themes name their dark variant "Adwaita-dark" or "Adwaita:dark".
  const bool dark_name = theme_name.ends_with("-dark") || theme_name.ends_with(":dark");
  return prefer_dark || dark_name ? Theme::Dark : Theme::Light;
}

}  // namespace kestu::shell::gtk
