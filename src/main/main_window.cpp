/*
 * Looks up the main window afresh on each call and shows or hides it, doing nothing when it is
 * absent; a second launch also passes through here.
 */
#include "main/main_window.h"

#include "shell/facilities/deep_link/deep_link.h"

namespace kestu::host {

std::shared_ptr<shell::Window> main_window(const shell::App& app) {
  auto window = app.window(kMainWindowLabel);
  if (!window || !window->is_webview_window()) return nullptr;
  return window;
}

void show_main_window(const shell::App& app) {
  auto window = main_window(app);
  if (!window) return;
  // Only what the user sees changes here; a failed step does not stop the next.
  (void)window->unminimize();
  (void)window->show();
  (void)window->set_focus();
}

void hide_main_window(const shell::App& app) {
  if (auto window = main_window(app)) (void)window->hide();
}

// The arguments go to the deep-link facility first, but the window comes forward even when that
// facility is missing or the launch carried no link.
void on_second_instance(shell::App& app, std::vector<std::string> args, std::string /*cwd*/) {
  auto* facility = app.facility(shell::deep_link::kFacilityName);
  if (auto* deep_link = dynamic_cast<shell::deep_link::DeepLinkFacility*>(facility)) {
    deep_link->handle_args(app, args);
  }
  show_main_window(app);
}

}  // namespace kestu::host
