#include "main/setup.h"

#include "main/main_window.h"
#include "main/start.h"

namespace kestu::host {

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
  start_hidden(app);
  return {};
}

}  // namespace kestu::host
