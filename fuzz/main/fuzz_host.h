// The host's record (access table, plugin settings) on the in-process test
// backend, for fuzz targets that drive what a page or a later launch sends.
// Host commands are matched and their arguments decoded as the dispatcher
// does, but no body runs: a body would reach the network, the keyring or the
// user's autostart folder.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "context/app_context.h"
#include "main/deep_link_intake.h"
#include "main/deep_links.h"
#include "main/dispatcher.h"
#include "shell/app_state.h"
#include "shell/backends/test/test_backend.h"
#include "shell/builder.h"
#include "shell/facilities/deep_link/deep_link.h"

namespace kestu::fuzzing {

[[noreturn]] inline void die(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

// Answers a host command with its decoded arguments' count, or the rejection.
inline bool decode_host_command(shell::Invoke call) {
  auto id = host::match_command(call.name);
  if (!id) return false;
  const host::CommandRow& row = host::command_table()[static_cast<std::size_t>(*id)];
  auto args = host::decode_arguments(row, call);
  if (args) {
    call.reply.resolve(shell::Json(args->size()));
  } else {
    call.reply.reject(shell::Json(args.error()));
  }
  return true;
}

class FuzzHost {
 public:
  FuzzHost() {
    check(builder_.register_facility(std::make_unique<shell::deep_link::DeepLinkFacility>()));
    check(builder_.manage_new<host::DeepLinks>());
    builder_.set_command_handler(decode_host_command);
    builder_.set_setup([](shell::App& app) -> Status {
      host::listen_for_new_deep_links(app);
      return {};
    });
    auto context = context::app_context(std::make_unique<shell::NoAssets>());
    if (!context) die(context.error());
    auto backend = std::make_unique<shell::test::TestBackend>();
    backend_ = backend.get();
    key_ = builder_.invoke_key();
    auto runner = builder_.build(std::move(context).value(), std::move(backend), {"/usr/bin/kestu"});
    if (!runner) die(runner.error());
    runner_ = std::move(runner).value();
    auto app = runner_->app();
    app.run_on_main([app] { app.exit(0); });
    if (runner_->run() != 0) die("the host did not start");
    main_ = backend_->window("main");
    if (!main_) die("no window main");
  }

  shell::App app() { return runner_->app(); }
  shell::test::TestBackend& backend() { return *backend_; }
  shell::test::TestWindow& main_window() { return *main_; }
  const std::string& invoke_key() const { return key_; }

  shell::deep_link::DeepLinkFacility& deep_link() {
    auto* facility = app().facility(shell::deep_link::kFacilityName);
    return *dynamic_cast<shell::deep_link::DeepLinkFacility*>(facility);
  }
  host::DeepLinks& deep_links() { return *app().state<host::DeepLinks>(); }

 private:
  static void check(const Status& status) {
    if (!status) die(status.error());
  }

  shell::Builder builder_;
  std::string key_;
  shell::test::TestBackend* backend_ = nullptr;
  std::unique_ptr<shell::Runner> runner_;
  std::shared_ptr<shell::test::TestWindow> main_;
};

}  // namespace kestu::fuzzing
