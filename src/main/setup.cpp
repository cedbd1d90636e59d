#include "main/setup.h"

#include <cstdio>
#include <memory>

#include "main/deep_link_intake.h"
#include "main/main_window.h"
#include "main/start.h"
#include "main/tray_host.h"
#include "shell/facilities/updater/updater.h"

namespace kestu::host {

void add_self_update(shell::App& app) {
  // Without valid settings the program runs on without updates; nothing retries.
  auto added = app.add_facility(std::make_unique<shell::updater::UpdaterFacility>());
  if (!added) std::fprintf(stderr, "updater desligado: %s\n", added.error().c_str());
}

void start_hidden(shell::App& app) {
  // The first argument that is exactly the flag decides; nothing is trimmed.
  for (const auto& arg : app.args()) {
    if (arg == kHiddenFlag) {
      hide_main_window(app);
      return;
    }
  }
}

Status setup_app(shell::App& app) {
  add_self_update(app);
  // The subscription exists before the start-up links are queued.
  listen_for_new_deep_links(app);
  queue_start_up_deep_links(app);
  auto tray_menu = KESTU_TRY(build_tray_menu());
  auto tray_variant = KESTU_TRY(build_main_tray_icon(app, std::move(tray_menu)));
  start_tray_blink(app, tray_variant);
  start_hidden(app);
  return {};
}

}  // namespace kestu::host
