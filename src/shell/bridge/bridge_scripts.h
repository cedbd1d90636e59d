// The page-side scripts of the bridge, embedded into the program at build time.
#pragma once

#include <string>
#include <vector>

#include "shell/context.h"

namespace kestu::shell {

// The core bridge script (with the placeholders of context.h) followed by the
// six plugin scripts, in page order: core, autostart, deepLink, notification,
// opener, process, updater.
std::vector<BridgeScript> default_bridge_scripts();

// The relay that runs in the shell's isolated world of the top frame and alone
// reaches the host's message handler.
std::string isolated_relay_script();

}  // namespace kestu::shell
