// An application handle for a Windows test program: the program's identity
// and the given arguments, no backend and no window.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "context/app_context.h"
#include "shell/app.h"
#include "shell/app_state.h"
#include "shell/json.h"

namespace kestu::wine_tests {

inline shell::App make_test_app(std::vector<std::string> args) {
  shell::Context context;
  context.config.identity = {context::kProductName, context::kProductName, context::kVersion,
                             context::kIdentifier};
  return shell::App(
      std::make_shared<shell::AppState>(std::move(context), nullptr, std::move(args), ""));
}

// An icon as JSON, so that a probe can print it and a test compare it.
inline shell::Json icon_report(const shell::IconImage& icon) {
  return {{"width", icon.width}, {"height", icon.height}, {"rgba", icon.rgba}};
}

}  // namespace kestu::wine_tests
