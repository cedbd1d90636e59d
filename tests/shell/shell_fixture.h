// Builds the shell on the test backend with one window and runs it to the
// point where the window exists and the setup hook ran; tests then drive it
// with run_pending() on their own thread.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "shell/backends/test/test_backend.h"
#include "shell/builder.h"

namespace kestu::shell::test {

// Lets pages of the program's own origin in the window "main" call keys.
inline AccessTable local_grants(std::initializer_list<const char*> keys) {
  AccessTable table;
  for (const char* key : keys)
    table.allowed[key] = {AccessEntry{.local = true, .windows = {"main"}}};
  return table;
}

inline Context test_context() {
  Context context;
  context.config.identity = {"Kestu", "Kestu", "0.2.0", "net.kestudesk.desktop"};
  WindowConfig main;
  main.label = "main";
  main.title = "Kestu";
  context.config.windows.push_back(main);
  context.package.name = "Kestu";
  context.package.version = *SemVer::parse("0.2.0");
  context.bridge_scripts = {
      {"core", "const KEY = '__KESTU_INVOKE_KEY__'; const OS = '__KESTU_OS_NAME__';"},
      {"autostart", "/* __KESTU_INVOKE_KEY__ stays out of plugins */"}};
  // The shell commands the tests call; "plugin:menu|new" is granted but has no handler.
  context.access = local_grants({"plugin:window|minimize", "plugin:window|toggle_maximize",
                                 "plugin:window|close", "plugin:window|start_dragging",
                                 "plugin:window|is_maximized", "plugin:window|is_fullscreen",
                                 "plugin:window|outer_position", "plugin:window|set_position",
                                 "plugin:window|request_user_attention", "plugin:app|version",
                                 "plugin:app|name", "plugin:echo|say", "plugin:echo|say|extra",
                                 "plugin:echo|shout", "plugin:menu|new", "plugin:nothing|x"});
  return context;
}

class ShellFixture : public ::testing::Test {
 protected:
  // Builds and runs the loop once; setup hooks and handlers are set on
  // builder_ beforehand.
  void start(Context context = test_context()) {
    auto backend = std::make_unique<TestBackend>();
    backend_ = backend.get();
    key_ = builder_.invoke_key();
    auto runner = builder_.build(std::move(context), std::move(backend), {"/usr/bin/kestu"});
    ASSERT_TRUE(runner.ok()) << runner.error();
    runner_ = std::move(runner).value();
    // The setup hook ends the loop at once; the windows stay.
    auto app = runner_->app();
    app.run_on_main([app] { app.exit(0); });
    ASSERT_EQ(runner_->run(), 0);
    main_ = backend_->window("main");
    ASSERT_NE(main_, nullptr);
  }

  App app() { return runner_->app(); }

  // A bridge message with the right key unless told otherwise.
  std::string message(const std::string& cmd, const Json& payload = Json::object(),
                      std::optional<std::string> key = std::nullopt) const {
    return Json{{"key", key.value_or(key_)}, {"cmd", cmd}, {"payload", payload}, {"id", 1}}.dump();
  }

  // Sends one message from the main window and returns its one answer.
  PageAnswer call(const std::string& text) {
    main_->clear_records();
    main_->deliver_message(text);
    backend_->run_pending();
    auto answers = main_->answers();
    EXPECT_EQ(answers.size(), 1u) << text;
    return answers.empty() ? PageAnswer{} : answers[0];
  }

  Builder builder_;
  std::string key_;
  TestBackend* backend_ = nullptr;
  std::unique_ptr<Runner> runner_;
  std::shared_ptr<TestWindow> main_;
};

}  // namespace kestu::shell::test
