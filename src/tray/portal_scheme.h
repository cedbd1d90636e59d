// The desktop portal's colour scheme, followed over one session-bus
// connection kept for the process: read once, then kept up to date from the
// portal's SettingChanged signal, so asking at every tick costs the bus
// nothing.
#pragma once

#include <gio/gio.h>

#include <mutex>
#include <optional>
#include <string>

#include "tray/theme_probe.h"

namespace kestu::tray {

// One Read of the portal's "color-scheme" over `connection`: 1 dark, 2 light,
// anything else (or no portal) nothing.
std::optional<ColourScheme> portal_colour_scheme(GDBusConnection* connection);

class PortalSchemeWatch {
 public:
  // Connects to the bus at `bus_address`; an empty or unreachable address
  // gives a watch that always answers nothing.
  explicit PortalSchemeWatch(const std::string& bus_address);
  ~PortalSchemeWatch();
  PortalSchemeWatch(const PortalSchemeWatch&) = delete;
  PortalSchemeWatch& operator=(const PortalSchemeWatch&) = delete;

  // The portal's last known value; any thread. Asks the portal only the
  // first time and after its owner changed on the bus.
  std::optional<ColourScheme> current();

 private:
  void subscribe();
  void dispatch_signals();
  void on_setting_changed(GVariant* parameters);
  void on_owner_changed(GVariant* parameters);

  GDBusConnection* connection_ = nullptr;
  // Where the connection delivers its signals: turned by whichever thread
  // asks next, so that no thread of the watch's own is needed.
  GMainContext* signals_ = nullptr;
  unsigned setting_subscription_ = 0;
  unsigned owner_subscription_ = 0;

  std::mutex mutex_;
  std::optional<ColourScheme> scheme_;
  bool known_ = false;
  std::string answered_by_;  // the owner whose answer scheme_ holds
  // Bumped by every signal, so that an answer read while one came is not
  // kept over the signal's news.
  unsigned generation_ = 0;
};

}  // namespace kestu::tray
