// The one window "main": finding it, bringing it back, hiding it, and the
// running copy's side of a second launch.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "shell/app.h"

namespace kestu::host {

inline constexpr const char* kMainWindowLabel = "main";

// The window labelled "main" when it is a web-view window; nullptr otherwise.
std::shared_ptr<shell::Window> main_window(const shell::App& app);
// Unminimise, show, focus: each step whatever became of the one before.
void show_main_window(const shell::App& app);
// Hides the main window when there is one; a failure is ignored.
void hide_main_window(const shell::App& app);

// A later launch's arguments (its program path first) and working directory.
void on_second_instance(shell::App& app, std::vector<std::string> args, std::string cwd);

}  // namespace kestu::host
