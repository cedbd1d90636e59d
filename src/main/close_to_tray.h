// Closing the window: hidden to the tray while CLOSE_TO_TRAY is on, else the
// program ends with exit code 0.
#pragma once

#include <atomic>

#include "shell/app.h"
#include "shell/window.h"

namespace kestu::host {

// On at every start; written by set_close_to_tray, read by handle_window_close.
// It publishes no other data, so relaxed ordering suffices.
extern std::atomic<bool> CLOSE_TO_TRAY;

// The window-event hook: acts on close requests only.
void handle_window_close(const shell::App& app, shell::Window& window, shell::WindowEvent& event);

}  // namespace kestu::host
