// The display's monitors and the preferred theme, read from GDK and GTK.
// Main thread only, like every GTK call.
#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <vector>

#include "shell/window.h"

namespace kestu::shell::gtk {

std::optional<Monitor> monitor_of(GdkMonitor* monitor);
std::optional<Monitor> monitor_at_point(GdkDisplay* display, Position point);
// The primary monitor, or the first one when the system names none (plain X
// servers often do not).
std::optional<Monitor> display_primary_monitor(GdkDisplay* display);
std::vector<Monitor> display_monitors(GdkDisplay* display);

// Dark when the settings ask for a dark variant or name a dark theme;
// nullopt without settings.
std::optional<Theme> settings_theme(GtkSettings* settings);

}  // namespace kestu::shell::gtk
