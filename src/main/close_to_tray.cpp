#include "main/close_to_tray.h"

namespace kestu::host {

std::atomic<bool> CLOSE_TO_TRAY{true};

void handle_window_close(const shell::App& app, shell::Window& window, shell::WindowEvent& event) {
  if (event.kind() != shell::WindowEventKind::CloseRequested) return;
  if (!CLOSE_TO_TRAY.load(std::memory_order_relaxed)) {
    app.exit(0);
    return;
  }
  // Refused first, so a failed hide leaves the window open and visible.
  event.prevent_close();
  (void)window.hide();
}

}  // namespace kestu::host
