/*
 * Answers the platform query, reads and switches the autostart entry through its facility, and
 * stores the close-to-tray flag.
 */
#include "main/commands.h"

#include "main/close_to_tray.h"
#include "main/platform.h"
#include "shell/facilities/autostart/autostart.h"

namespace kestu::host {
namespace {

// Gives nullptr both when no facility has that name and when the one found is of another type, so
// callers need a single check.
shell::autostart::AutostartFacility* autostart(const shell::App& app) {
  return dynamic_cast<shell::autostart::AutostartFacility*>(
      app.facility(shell::autostart::kFacilityName));
}

}  // namespace

std::string app_platform() {
  return kPlatformText;
}

bool get_autostart(const shell::App& app) {
  auto* facility = autostart(app);
  if (facility == nullptr) return false;
  auto enabled = facility->is_enabled();
  return enabled.ok() && *enabled;
}

Status set_autostart(const shell::App& app, bool on) {
  auto* facility = autostart(app);
  if (facility == nullptr) return fail("autostart facility is not registered");
  return on ? facility->enable() : facility->disable();
}

// Relaxed order suffices for a lone flag: the store is atomic but publishes no other data along
// with it.
void set_close_to_tray(bool on) {
  CLOSE_TO_TRAY.store(on, std::memory_order_relaxed);
}

}  // namespace kestu::host
