// start_app: assembles the shell's start-up description in its fixed order,
// has the record built on its own thread, then builds and runs the shell.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "shell/backend.h"
#include "shell/builder.h"
#include "shell/facility.h"

namespace kestu::host {

inline constexpr const char* kHiddenFlag = "--oculto";

struct StartOptions {
  std::function<std::unique_ptr<shell::Backend>()> make_backend;
  std::unique_ptr<shell::AssetProvider> assets;
  std::vector<std::string> args;  // the program's own path first
  // The facilities in registration order; host_facilities() when empty.
  std::function<std::vector<std::unique_ptr<shell::Facility>>()> make_facilities;
};

// The six facilities, in registration order: single-instance, deep-link,
// autostart (launch argument "--oculto"), opener, process, notification.
std::vector<std::unique_ptr<shell::Facility>> host_facilities();

// Runs the program; returns the process's exit code. Start-up failures are
// written to stderr as one line.
int start_app(StartOptions options);

}  // namespace kestu::host
