// The host on the test backend: the real record and the host's description,
// run until window "main" exists; tests then drive it with run_pending().
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "context/app_context.h"
#include "irc/registry.h"
#include "main/close_to_tray.h"
#include "main/deep_links.h"
#include "main/dispatcher.h"
#include "main/setup.h"
#include "main/start.h"
#include "shell/app_state.h"
#include "shell/backends/test/test_backend.h"
#include "shell/builder.h"
#include "shell/facilities/autostart/autostart.h"
#include "shell/facilities/deep_link/deep_link.h"

namespace kestu::host::testing {

// The host's real context, with NoAssets in place of the page's files.
inline shell::Context host_context() {
  auto context = context::app_context(std::make_unique<shell::NoAssets>());
  // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
  // function returns one.
  EXPECT_TRUE(context.ok());
  return std::move(context).value();
}

// A fresh folder under the test's temporary directory.
inline std::filesystem::path temp_folder(const std::string& name) {
  // The process id keeps test processes running side by side apart, the test's name keeps tests of
  // one process apart. Call it only while a test runs: outside one, current_test_info() is null.
  auto path = std::filesystem::path(::testing::TempDir()) /
              (name + "-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
  // Clears what an earlier run with the same process id may have left; a second call with the same
  // name in one test empties the folder too.
  std::filesystem::remove_all(path);
  std::filesystem::create_directories(path);
  return path;
}

class HostFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The flag is global to the process, so a test that switched it off would otherwise affect the
    // next one.
    CLOSE_TO_TRAY.store(true);
    autostart_folder_ = temp_folder("autostart");
  }

  void start(std::vector<std::string> args = {"/usr/bin/kestu"}) {
    ASSERT_TRUE(builder_.register_facility(std::make_unique<shell::deep_link::DeepLinkFacility>()));
    ASSERT_TRUE(builder_.register_facility(std::make_unique<shell::autostart::AutostartFacility>(
        std::vector<std::string>{kHiddenFlag}, autostart_folder_)));
    // DeepLinks, then Irc, as start-up manages them.
    ASSERT_TRUE(builder_.manage_new<DeepLinks>());
    ASSERT_TRUE(builder_.manage_new<irc::Irc>());
    builder_.set_command_handler(dispatch_command);
    builder_.set_setup(setup_app);
    builder_.add_window_event_hook(handle_window_close);
    auto backend = std::make_unique<shell::test::TestBackend>();
    // Kept before the move below gives the backend away; this pointer does not own it.
    backend_ = backend.get();
    auto runner = builder_.build(host_context(), std::move(backend), std::move(args));
    ASSERT_TRUE(runner.ok()) << runner.error();
    runner_ = std::move(runner).value();
    auto app = runner_->app();
    // Queued before run(), so that the loop ends by itself with code 0 once the window is made,
    // instead of blocking the test.
    app.run_on_main([app] { app.exit(0); });
    ASSERT_EQ(runner_->run(), 0);
    main_ = backend_->window("main");
    ASSERT_NE(main_, nullptr);
  }

  shell::App app() { return runner_->app(); }

  // Calls dispatch_command as the bridge does; answers land in answers_.
  bool dispatch(const std::string& name, shell::Payload payload = shell::Json::object()) {
    shell::Invoke call;
    call.name = name;
    call.payload = std::move(payload);
    call.window_label = "main";
    call.webview_label = "main";
    call.origin = {shell::OriginKind::Local, "kestu://localhost/index.html"};
    // Appends without a lock, so this suits commands that answer on the test's own thread.
    call.reply = shell::Reply([this](bool ok, shell::Json value) {
      answers_.push_back({ok, std::move(value)});
    });
    call.app_state = app().inner().shared_from_this();
    return dispatch_command(std::move(call));
  }

  shell::Builder builder_;
  std::filesystem::path autostart_folder_;
  shell::test::TestBackend* backend_ = nullptr;
  // Declared after builder_ and therefore destroyed before it.
  std::unique_ptr<shell::Runner> runner_;
  std::shared_ptr<shell::test::TestWindow> main_;
  std::vector<shell::test::PageAnswer> answers_;
};

}  // namespace kestu::host::testing
