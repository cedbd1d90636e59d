// The setup hook: finishes the host once window "main" exists, step by step.
#pragma once

#include "base/result.h"
#include "shell/app.h"

namespace kestu::host {

// Called once by the shell, on the main thread, before the loop serves any event.
Status setup_app(shell::App& app);

// Hides window "main" when an argument is exactly "--oculto".
void start_hidden(shell::App& app);

}  // namespace kestu::host
