// The setup hook: finishes the host once window "main" exists, step by step.
#pragma once

#include "base/result.h"
#include "shell/app.h"

namespace kestu::host {

// Called once by the shell, on the main thread, before the loop serves any event.
Status setup_app(shell::App& app);

// Adds the updater facility; when it cannot be set up, says so on stderr.
void add_self_update(shell::App& app);

// Hides window "main" when an argument is exactly "--oculto".
void start_hidden(shell::App& app);

}  // namespace kestu::host
