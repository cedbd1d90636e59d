// The host's own small commands: the build's platform, starting with the
// system and close-to-tray.
#pragma once

#include <string>

#include "base/result.h"
#include "shell/app.h"

namespace kestu::host {

std::string app_platform();
// Whether the start-with-system entry is on; false on any failure.
bool get_autostart(const shell::App& app);
// Switches the entry; the error is the facility's description.
Status set_autostart(const shell::App& app, bool on);
void set_close_to_tray(bool on);

}  // namespace kestu::host
