/*
 * Assembles and runs the application. start_app registers facilities and shared state on the
 * builder, installs the command, setup and window hooks, has the record built, and only then
 * creates the backend and the runner. Each failing step prints its line and returns at once, so
 * later steps can rely on the earlier ones.
 */
#include "main/start.h"

#include <cstdio>
#include <optional>
#include <utility>

#include "irc/registry.h"
#include "main/close_to_tray.h"
#include "main/deep_links.h"
#include "main/dispatcher.h"
#include "main/main_window.h"
#include "main/record_thread.h"
#include "main/setup.h"
#include "shell/facilities/autostart/autostart.h"
#include "shell/facilities/deep_link/deep_link.h"
#include "shell/facilities/notification/notification.h"
#include "shell/facilities/opener/opener.h"
#include "shell/facilities/process/process.h"
#include "shell/facilities/single_instance/single_instance.h"

namespace kestu::host {
namespace {

constexpr int kStartFailed = 1;
// Kept apart from kStartFailed, so the exit code tells a record that was not built from the other
// start-up failures.
constexpr int kRecordNotBuilt = 101;

void print_line(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace

std::vector<std::unique_ptr<shell::Facility>> host_facilities() {
  std::vector<std::unique_ptr<shell::Facility>> list;
  list.push_back(std::make_unique<shell::single_instance::SingleInstanceFacility>(
      [](shell::App& app, std::vector<std::string> args, std::string cwd) {
        on_second_instance(app, std::move(args), std::move(cwd));
      }));
  list.push_back(std::make_unique<shell::deep_link::DeepLinkFacility>());
  // Autostart receives the same flag that start_hidden looks for among the arguments, so a launch
  // carrying it hides the main window during setup.
  list.push_back(
      std::make_unique<shell::autostart::AutostartFacility>(std::vector<std::string>{kHiddenFlag}));
  list.push_back(std::make_unique<shell::opener::OpenerFacility>());
  list.push_back(std::make_unique<shell::process::ProcessFacility>());
  list.push_back(std::make_unique<shell::notification::NotificationFacility>());
  return list;
}

int start_app(StartOptions options) {
  shell::Builder builder;

  // An empty make_facilities selects the standard list; a caller that sets it replaces that list
  // entirely.
  auto facilities = options.make_facilities ? options.make_facilities() : host_facilities();
  for (auto& facility : facilities) {
    auto registered = builder.register_facility(std::move(facility));
    if (!registered) {
      print_line("falha ao iniciar o Kestu: " + registered.error());
      return kStartFailed;
    }
  }
  // DeepLinks, then Irc: both empty, each registered once.
  for (auto status : {builder.manage_new<DeepLinks>(), builder.manage_new<irc::Irc>()}) {
    // Both registrations have already run when the loop starts, because the braced list is
    // evaluated first, left to right. The loop only reports the first failure.
    if (!status) {
      print_line("falha ao iniciar o Kestu: " + status.error());
      return kStartFailed;
    }
  }

  // These hooks are only stored here and must be in place before build consumes the description.
  builder.set_command_handler(dispatch_command);
  builder.set_setup(setup_app);
  builder.add_window_event_hook(handle_window_close);

  // This blocks until the record thread has finished, and options.assets is empty afterwards.
  auto record = build_record(std::move(options.assets));
  switch (record.kind) {
    case RecordOutcome::ThreadRefused:
      print_line("unable to create thread with 8MiB stack: " + record.system_error);
      return kStartFailed;
    case RecordOutcome::NotBuilt:
      print_line("failed to create the generated application context");
      return kRecordNotBuilt;
    case RecordOutcome::Built:
      break;
  }

  // The switch lets only Built through, so record.context holds a value here.
  auto runner =
      builder.build(std::move(*record.context), options.make_backend(), std::move(options.args));
  if (!runner) {
    print_line("falha ao iniciar o Kestu: " + runner.error());
    return kStartFailed;
  }
  // The value run returns becomes the process's exit code.
  return (*runner)->run();
}

}  // namespace kestu::host
