/*
 * Drives the shell's Builder, Runner and App against a test backend, from registration through
 * build and run to exit. Facilities are initialised during build while no window exists; windows
 * and the setup hook come only once run has started. A test moves its backend into build and may
 * keep a raw pointer to look at the windows afterwards, so that pointer is good only while the
 * runner lives. Since run returns only after an exit request or a failed start, a test asks for
 * the exit itself, from a setup hook, a task queued on the main loop or a facility. Order is
 * checked through logs that belong to the test and that facilities and hooks write to by
 * reference.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/js_escape.h"
#include "shell/webview_setup.h"
#include "shell_fixture.h"

namespace kestu::shell::test {
namespace {

// A facility that records its initialisation into a shared log.
class LoggingFacility final : public Facility {
 public:
  // The log is held by reference, so it has to outlive the facility; the tests declare it before
  // the builder or runner that ends up owning the facility. The default result is success, and
  // passing fail(...) makes a facility whose initialisation is refused.
  LoggingFacility(std::string name, std::vector<std::string>& log, Status result = {})
      : name_(std::move(name)), log_(log), result_(std::move(result)) {}
  std::string_view name() const override { return name_; }
  Status initialize(App& app, const Json& settings) override {
    // The entry is written before the result is returned, so a facility that fails still shows in
    // the log. Settings missing from the configuration appear as "null", and the window count
    // proves how early the call came.
    log_.push_back(name_ + " " + settings.dump() +
                   " windows=" + std::to_string(app.windows().size()));
    return result_;
  }

 private:
  std::string name_;
  std::vector<std::string>& log_;
  Status result_;
};

// Two unrelated types for the managed state tests: values are looked up by their type alone, so
// each struct acts as its own key.
struct DeepLinks {
  std::vector<std::string> links;
};
struct Irc {
  int connections = 0;
};

TEST(Builder, InitialisesFacilitiesInOrderWithTheirSettingsBeforeAnyWindow) {
  std::vector<std::string> log;
  Builder builder;
  // Registration only stores the facilities; nothing is logged until build initialises them in
  // this order.
  for (const char* name : {"single-instance", "deep-link", "autostart", "opener"})
    ASSERT_TRUE(builder.register_facility(std::make_unique<LoggingFacility>(name, log)).ok());
  // The hook runs inside run, when "main" already exists and is visible. Its exit(0) is what lets
  // run return, and the 0 is the value run hands back.
  builder.set_setup([&](App& app) -> Status {
    log.push_back("setup main=" + std::string(app.window("main") ? "yes" : "no") +
                  " visible=" + (*app.window("main")->is_visible() ? "yes" : "no"));
    app.exit(0);
    return {};
  });
  Context context = test_context();
  // Only "deep-link" has settings, so its log line carries this object while the other three show
  // null.
  context.config.plugins["deep-link"] = Json::parse(R"({"desktop":{"schemes":["kestuapp"]}})");
  auto backend = std::make_unique<TestBackend>();
  // Taken before the move, because afterwards the unique_ptr is empty and the backend belongs to
  // the runner.
  auto* raw = backend.get();
  auto runner = builder.build(std::move(context), std::move(backend), {"kestu"});
  ASSERT_TRUE(runner.ok()) << runner.error();
  // Build has already made the event loop but no window; an error in the loop can therefore be
  // returned by build, while a window error can only come up in run.
  EXPECT_EQ(raw->event_loops_created(), 1);
  EXPECT_TRUE(raw->windows().empty());
  EXPECT_EQ((*runner)->app().facility("opener")->name(), "opener");
  // Asking for a name that was never registered gives a null pointer, not an error.
  EXPECT_EQ((*runner)->app().facility("process"), nullptr);

  EXPECT_EQ((*runner)->run(), 0);
  // Four facility lines in registration order, all with windows=0, and the setup line last: this
  // one comparison fixes both the order and the moment of each call.
  EXPECT_EQ(log,
            (std::vector<std::string>{"single-instance null windows=0",
                                      R"(deep-link {"desktop":{"schemes":["kestuapp"]}} windows=0)",
                                      "autostart null windows=0", "opener null windows=0",
                                      "setup main=yes visible=yes"}));
}

TEST(Builder, AFailingFacilityStopsTheBuildWithItsError) {
  std::vector<std::string> log;
  Builder builder;
  ASSERT_TRUE(builder.register_facility(std::make_unique<LoggingFacility>("a", log)).ok());
  // Registering "b" succeeds although it is bound to fail, because the failure comes from its
  // initialisation and so only from build.
  ASSERT_TRUE(builder
                  .register_facility(std::make_unique<LoggingFacility>(
                      "b", log, fail("the single-instance bus is not reachable")))
                  .ok());
  ASSERT_TRUE(builder.register_facility(std::make_unique<LoggingFacility>("c", log)).ok());
  auto backend = std::make_unique<TestBackend>();
  auto* raw = backend.get();
  auto runner = builder.build(test_context(), std::move(backend), {});
  ASSERT_FALSE(runner.ok());
  // The facility's message reaches the caller of build unchanged, with neither a prefix nor the
  // facility's name added.
  EXPECT_EQ(runner.error(), "the single-instance bus is not reachable");
  EXPECT_EQ(log.size(), 2u);  // "c" never ran
  (void)raw;
}

TEST(Builder, AnEventLoopThatCannotBeMadeFailsTheBuild) {
  Builder builder;
  auto backend = std::make_unique<TestBackend>();
  // Set before the move into build, since build is the step that asks for the event loop.
  backend->fail_event_loop = "no display";
  auto runner = builder.build(test_context(), std::move(backend), {});
  ASSERT_FALSE(runner.ok());
  EXPECT_EQ(runner.error(), "no display");
}

TEST(Builder, RefusesReservedAndDuplicateFacilityNames) {
  std::vector<std::string> log;
  Builder builder;
  // These names are refused when they are registered, without any build. The name is streamed into
  // the assertion because one loop covers ten cases.
  for (const char* name : {"core", "window", "webview", "app", "event", "path", "image", "menu",
                           "tray", "resources"}) {
    auto status = builder.register_facility(std::make_unique<LoggingFacility>(name, log));
    ASSERT_FALSE(status.ok()) << name;
    EXPECT_EQ(status.error(), std::string("facility name ") + name + " is reserved");
  }
  ASSERT_TRUE(builder.register_facility(std::make_unique<LoggingFacility>("opener", log)).ok());
  // A different object with the same name: the name alone decides, and registering it again does
  // not quietly replace the first.
  auto again = builder.register_facility(std::make_unique<LoggingFacility>("opener", log));
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), "facility opener is already registered");
}

TEST(Builder, ManagesOneValuePerTypeFoundByType) {
  Builder builder;
  ASSERT_TRUE(builder.manage(DeepLinks{{"kestuapp://a"}}).ok());
  ASSERT_TRUE(builder.manage(Irc{3}).ok());
  // The refusal depends on the type, not the content: this empty DeepLinks differs from the first
  // one and is still turned away. The lookup after the build finds the first value with its link
  // intact.
  EXPECT_FALSE(builder.manage(DeepLinks{}).ok());
  // Moving the result before value() takes the runner out of it, so the test can use the runner
  // directly. Other tests keep the result itself where they want to check its error.
  auto runner =
      std::move(builder.build(test_context(), std::make_unique<TestBackend>(), {})).value();
  App app = runner->app();
  ASSERT_NE(app.state<DeepLinks>(), nullptr);
  EXPECT_EQ(app.state<DeepLinks>()->links, std::vector<std::string>{"kestuapp://a"});
  EXPECT_EQ(app.state<Irc>()->connections, 3);
  // A type nobody managed gives null, so callers can tell a missing value from an empty one.
  EXPECT_EQ(app.state<std::string>(), nullptr);
}

TEST(Builder, DefaultsRecogniseNoCommandAndSetUpNothing) {
  Builder builder;
  // Read before build, because the messages sent later must carry the very key that the built
  // runner expects.
  std::string key = builder.invoke_key();
  EXPECT_EQ(key.size(), 20u);
  EXPECT_NE(Builder().invoke_key(), key);  // a new key for every description
  auto backend = std::make_unique<TestBackend>();
  auto* raw = backend.get();
  auto runner =
      std::move(builder.build(test_context(), std::move(backend), {"kestu", "--oculto"})).value();
  // There is no setup hook here to end the loop, so the exit is queued first and carried out once
  // run turns the loop. The App handle is captured by value.
  runner->app().run_on_main([app = runner->app()] { app.exit(0); });
  EXPECT_EQ(runner->run(), 0);
  // The arguments come back as they were given, program name included and the unknown flag
  // untouched.
  EXPECT_EQ(runner->app().args(), (std::vector<std::string>{"kestu", "--oculto"}));
  auto main = raw->window("main");
  // The message carries the right key, so the answer shows that the command itself is unknown and
  // not that the sender was rejected. The window can still be used after run has returned.
  main->deliver_message(
      Json{{"key", key}, {"cmd", "app_platform"}, {"payload", Json::object()}}.dump());
  EXPECT_EQ(main->answers().at(0).value, "Command app_platform not found");
}

TEST(Builder, WebViewsGetTheSchemeStartAddressAndFilledScripts) {
  Builder builder;
  builder.set_setup([](App& app) -> Status {
    app.exit(0);
    return {};
  });
  std::string key = builder.invoke_key();
  Context context = test_context();
  context.config.windows[0].url = "/pages/start.html";
  WindowConfig later;
  later.label = "later";
  // The window stays in the configuration but is skipped at start, which is why one window is
  // expected from two entries.
  later.create = false;
  context.config.windows.push_back(later);
  auto backend = std::make_unique<TestBackend>();
  auto* raw = backend.get();
  auto runner = std::move(builder.build(std::move(context), std::move(backend), {})).value();
  EXPECT_EQ(runner->run(), 0);
  ASSERT_EQ(raw->windows().size(), 1u);  // "later" is not created at start
  const auto& setup = raw->window("main")->setup();
  EXPECT_EQ(setup.scheme, "kestu");
  EXPECT_EQ(setup.local_host, "localhost");
  EXPECT_EQ(setup.start_url, "kestu://localhost/pages/start.html");
  // The page's world carries no key: only the isolated world's relay gets it.
  EXPECT_EQ(setup.main_world_script,
            "const KEY = '__KESTU_INVOKE_KEY__'; const OS = \"linux\";\n;\n"
            "/* __KESTU_INVOKE_KEY__ stays out of plugins */\n;\n");
  // The key travels in a field of its own beside the scripts, and it is the same one the builder
  // reported before the build.
  EXPECT_EQ(setup.invoke_key, key);
  // The placeholder is replaced together with its quotes: the literal brings its own, so the
  // result is one string and not a quoted string within quotes.
  EXPECT_EQ(relay_with_key("const K = '__KESTU_INVOKE_KEY__';", key),
            "const K = " + js_string_literal(key) + ";");
  EXPECT_EQ(setup.script_origins, std::vector<std::string>{"kestu://localhost/*"});
  // Without assets the scheme answers with an error, not a crash.
  auto response = setup.serve(SchemeRequest{"kestu://localhost/index.html", "/index.html", "GET"});
  EXPECT_EQ(response.status, 500);
}

// Adds nothing to the base fixture; it groups the two tests that read what a failed start writes
// to stderr.
class SetupFailure : public ::testing::Test {};

TEST_F(SetupFailure, AFailingSetupHookEndsTheLoopWithItsMessage) {
  Builder builder;
  // The hook does not ask for an exit; its error alone has to end the loop. Build still succeeds,
  // because the hook is not called until run.
  builder.set_setup([](App&) -> Status { return fail("tray unavailable"); });
  auto runner =
      std::move(builder.build(test_context(), std::make_unique<TestBackend>(), {})).value();
  ::testing::internal::CaptureStderr();
  // Run has to sit between starting and reading the capture, since the message is printed there
  // and not returned.
  int code = runner->run();
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(code, 0);
  EXPECT_EQ(err, "Failed to setup app: tray unavailable\n");
}

TEST_F(SetupFailure, AWindowThatCannotBeMadeEndsTheLoopBeforeSetup) {
  Builder builder;
  bool setup_ran = false;
  builder.set_setup([&](App&) -> Status {
    setup_ran = true;
    return {};
  });
  auto backend = std::make_unique<TestBackend>();
  // Windows are made in run, so build succeeds here and the refusal ends the loop later, in the
  // same form as a failing hook.
  backend->fail_window = "web view refused";
  auto runner = std::move(builder.build(test_context(), std::move(backend), {})).value();
  ::testing::internal::CaptureStderr();
  int code = runner->run();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Failed to setup app: web view refused\n");
  EXPECT_NE(code, 0);
  // The hook may count on the configured windows, so it must not be called when one of them could
  // not be made.
  EXPECT_FALSE(setup_ran);
}

TEST(Runner, ExitBeforeTheLoopEndsRunAtOnceWithoutWindows) {
  // What a later launch's single-instance facility does while initialising.
  struct HandOver final : Facility {
    std::string_view name() const override { return "single-instance"; }
    Status initialize(App& app, const Json&) override {
      // This exit comes during build, before any loop is running. It has to be remembered until
      // run, which then returns its code without making windows or calling the hook.
      app.exit(0);
      return {};
    }
  };
  Builder builder;
  ASSERT_TRUE(builder.register_facility(std::make_unique<HandOver>()).ok());
  bool setup_ran = false;
  builder.set_setup([&](App&) -> Status {
    setup_ran = true;
    return {};
  });
  auto backend = std::make_unique<TestBackend>();
  auto* raw = backend.get();
  auto runner = std::move(builder.build(test_context(), std::move(backend), {})).value();
  EXPECT_EQ(runner->run(), 0);
  EXPECT_TRUE(raw->windows().empty());
  EXPECT_FALSE(setup_ran);
}

TEST(Runner, WindowEventsReachEveryHookAndAnUnpreventedCloseDestroys) {
  std::vector<std::string> seen;
  bool keep_open = true;
  Builder builder;
  // The event is passed by reference so that prevent_close is seen by whoever raised it.
  // Preventing the close does not stop the second hook from being told.
  builder.add_window_event_hook([&](App&, Window& w, WindowEvent& e) {
    seen.push_back("first " + w.label() + " " + std::to_string(int(e.kind())));
    if (e.kind() == WindowEventKind::CloseRequested && keep_open) e.prevent_close();
  });
  builder.add_window_event_hook(
      [&](App&, Window&, WindowEvent& e) { seen.push_back("second " + std::to_string(int(e.kind()))); });
  auto backend = std::make_unique<TestBackend>();
  auto* raw = backend.get();
  auto runner = std::move(builder.build(test_context(), std::move(backend), {})).value();
  // Ends run at once but leaves the window in place, so the close requests below can be made by
  // hand, one at a time.
  runner->app().run_on_main([app = runner->app()] { app.exit(0); });
  ASSERT_EQ(runner->run(), 0);
  auto main = raw->window("main");

  // The answer says whether the window went away: false while a hook prevents it, true once none
  // does.
  EXPECT_FALSE(main->request_close());
  EXPECT_NE(runner->app().window("main"), nullptr);
  keep_open = false;
  EXPECT_TRUE(main->request_close());
  EXPECT_EQ(runner->app().window("main"), nullptr);
  // The prevented request gives kind 0 to both hooks. The second request gives kind 0 again and
  // then, as nothing prevented it, kind 1. That makes six entries, with the first hook before the
  // second each time.
  EXPECT_EQ(seen, (std::vector<std::string>{"first main 0", "second 0", "first main 0", "second 0",
                                            "first main 1", "second 1"}));
}

TEST(App, HostSideListenersRunOnTrigger) {
  auto runner =
      std::move(Builder().build(test_context(), std::make_unique<TestBackend>(), {})).value();
  App app = runner->app();
  std::vector<std::string> got;
  // The id is the only handle for removing the listener. The callback writes to a local by
  // reference, so the vector is declared before it.
  ListenerId id =
      app.listen("deep-link://new-url", [&](const std::string& p) { got.push_back(p); });
  app.listen("other", [&](const std::string&) { got.push_back("wrong"); });
  // The payload reaches the listener as the text given here, unparsed. The call runs the listeners
  // directly: the loop is never started in this test.
  app.trigger("deep-link://new-url", R"(["kestuapp://x"])");
  app.unlisten(id);
  // Must add nothing, since the listener is gone; the final comparison would otherwise show a
  // second entry "[]".
  app.trigger("deep-link://new-url", "[]");
  EXPECT_EQ(got, std::vector<std::string>{R"(["kestuapp://x"])"});
}

TEST(App, FacilitiesAddedLaterAreInitialisedAndFound) {
  std::vector<std::string> log;
  Context context = test_context();
  // Settings are looked up by facility name even when the facility arrives after the build.
  context.config.plugins["updater"] = Json{{"pubkey", "k"}};
  auto runner =
      std::move(Builder().build(std::move(context), std::make_unique<TestBackend>(), {})).value();
  App app = runner->app();
  ASSERT_TRUE(app.add_facility(std::make_unique<LoggingFacility>("updater", log)).ok());
  EXPECT_EQ(log, std::vector<std::string>{R"(updater {"pubkey":"k"} windows=0)"});
  EXPECT_NE(app.facility("updater"), nullptr);
  // Adding after the build follows the same name rules as registering before it: neither a
  // duplicate nor a reserved name is taken.
  EXPECT_FALSE(app.add_facility(std::make_unique<LoggingFacility>("updater", log)).ok());
  EXPECT_FALSE(app.add_facility(std::make_unique<LoggingFacility>("tray", log)).ok());
  EXPECT_FALSE(
      app.add_facility(std::make_unique<LoggingFacility>("broken", log, fail("bad key"))).ok());
  // A facility whose initialisation failed is not kept, so nobody can find one that is only half
  // set up.
  EXPECT_EQ(app.facility("broken"), nullptr);
}

}  // namespace
}  // namespace kestu::shell::test
