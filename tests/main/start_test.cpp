#include "main/start.h"

#include <gtest/gtest.h>

#include "host_fixture.h"
#include "irc/registry.h"
#include "main/record_thread.h"
#include "shell/facilities/autostart/autostart.h"

namespace kestu::host {
namespace {

using shell::NoAssets;

TEST(HostFacilities, SixInRegistrationOrder) {
  auto list = host_facilities();
  std::vector<std::string> names;
  for (const auto& f : list) names.emplace_back(f->name());
  EXPECT_EQ(names, (std::vector<std::string>{"single-instance", "deep-link", "autostart", "opener",
                                             "process", "notification"}));
  // The position relies on the order compared above. The cast gives null for a facility of another
  // type, and the ASSERT then stops the test before the pointer is used.
  auto* autostart = dynamic_cast<shell::autostart::AutostartFacility*>(list[2].get());
  ASSERT_NE(autostart, nullptr);
  EXPECT_EQ(autostart->launch_args(), std::vector<std::string>{"--oculto"});
}

// What the probe saw while the program ran.
struct Observed {
  std::vector<std::string> initialised;
  // Starts as true so that it turns false only if the first probe really looked and found no
  // window. The other results start as false for the same reason: a run that never reaches them
  // cannot pass.
  bool window_existed_at_init = true;
  bool ran = false;
  bool main_visible = false;
  bool deep_links_empty = false;
  bool irc_empty = false;
};

// Records its initialisation; the last one ends the loop once set-up is done.
class Probe final : public shell::Facility {
 public:
  Probe(std::string name, Observed& seen, bool last, std::optional<std::string> failure = {})
      : name_(std::move(name)), seen_(seen), last_(last), failure_(std::move(failure)) {}
  std::string_view name() const override { return name_; }
  Status initialize(shell::App& app, const shell::Json&) override {
    // The name is recorded before a failure is returned, so a failing facility still appears in
    // the list.
    seen_.initialised.push_back(name_);
    // Only the first probe can clear the flag, and any later probe that finds a window sets it
    // again. False at the end therefore means that no probe saw one.
    if (app.window("main"))
      seen_.window_existed_at_init = true;
    else if (seen_.initialised.size() == 1)
      seen_.window_existed_at_init = false;
    if (failure_) return fail(*failure_);
    if (last_) {
      // Runs after the window was made and setup_app ran.
      app.run_on_main([app, &seen = seen_] {
        seen.ran = true;
        auto window = app.window("main");
        // A missing window counts as not visible, because the && stops before the pointer is used.
        seen.main_visible = window && *window->is_visible();
        auto* links = app.state<DeepLinks>();
        seen.deep_links_empty = links && links->links.empty();
        auto* irc = app.state<irc::Irc>();
        seen.irc_empty = irc && irc->size() == 0;
        // Ends the event loop; the 0 is the code the tests expect back from start_app.
        app.exit(0);
      });
    }
    return {};
  }

 private:
  std::string name_;
  // The test keeps the Observed alive until start_app has returned. The queued task takes this
  // reference for itself and does not go through the probe.
  Observed& seen_;
  bool last_;
  std::optional<std::string> failure_;
};

// Builds options with three probes, of which only the second can be told to fail and only the
// third ends the loop. The factory keeps a reference to seen, so seen must outlive the start_app
// call.
StartOptions probe_options(Observed& seen, std::vector<std::string> args,
                           std::optional<std::string> failure_of_second = {}) {
  StartOptions options;
  options.make_backend = [] { return std::make_unique<shell::test::TestBackend>(); };
  options.assets = std::make_unique<NoAssets>();
  options.args = std::move(args);
  options.make_facilities = [&seen, failure_of_second] {
    std::vector<std::unique_ptr<shell::Facility>> list;
    list.push_back(std::make_unique<Probe>("first", seen, false));
    list.push_back(std::make_unique<Probe>("second", seen, false, failure_of_second));
    list.push_back(std::make_unique<Probe>("third", seen, true));
    return list;
  };
  return options;
}

TEST(StartApp, FacilitiesInOrderThenWindowThenSetup) {
  Observed seen;
  EXPECT_EQ(start_app(probe_options(seen, {"/usr/bin/kestu"})), 0);
  EXPECT_EQ(seen.initialised, (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_FALSE(seen.window_existed_at_init);
  EXPECT_TRUE(seen.ran);
  EXPECT_TRUE(seen.main_visible);
  EXPECT_TRUE(seen.deep_links_empty);
  EXPECT_TRUE(seen.irc_empty);
}

// The flag counts only as a whole argument spelt exactly "--oculto". It may follow other arguments
// or be repeated, but capitals, an added "=1" or a leading space leave the window visible.
TEST(StartApp, HiddenFlagHidesTheWindowInSetup) {
  struct Case {
    std::vector<std::string> args;
    bool visible;
  } cases[] = {
      {{"/usr/bin/kestu", "--oculto"}, false},
      {{"/usr/bin/kestu", "x", "--oculto", "--oculto"}, false},
      {{"/usr/bin/kestu", "--OCULTO"}, true},
      {{"/usr/bin/kestu", "--oculto=1"}, true},
      {{"/usr/bin/kestu", " --oculto"}, true},
  };
  for (const auto& c : cases) {
    // A fresh one for each case, since nothing resets the fields between runs.
    Observed seen;
    EXPECT_EQ(start_app(probe_options(seen, c.args)), 0);
    EXPECT_TRUE(seen.ran);
    EXPECT_EQ(seen.main_visible, c.visible) << c.args.back();
  }
}

TEST(StartApp, AFailingFacilityEndsTheStart) {
  Observed seen;
  ::testing::internal::CaptureStderr();
  int code = start_app(probe_options(seen, {"/usr/bin/kestu"}, "no bus"));
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(code, 0);
  EXPECT_NE(err.find("falha ao iniciar o Kestu: "), std::string::npos) << err;
  EXPECT_NE(err.find("no bus"), std::string::npos) << err;
  // The third never ran, and no window was made.
  EXPECT_EQ(seen.initialised, (std::vector<std::string>{"first", "second"}));
  // The third probe is the one that queues the task, so a start that stops at the second leaves
  // ran false.
  EXPECT_FALSE(seen.ran);
}

TEST(StartApp, ABrokenEventLoopEndsTheStart) {
  Observed seen;
  auto options = probe_options(seen, {"/usr/bin/kestu"});
  // Replaces the backend factory set by probe_options; the probes stay in place to show whether
  // any of them is reached.
  options.make_backend = [] {
    auto backend = std::make_unique<shell::test::TestBackend>();
    backend->fail_event_loop = "no display";
    return backend;
  };
  ::testing::internal::CaptureStderr();
  int code = start_app(std::move(options));
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(code, 0);
  // A search from the end limited to position 0 matches only at the very start, so this checks
  // that the text is a prefix.
  EXPECT_EQ(err.rfind("falha ao iniciar o Kestu: ", 0), 0u) << err;
  // The backend fails before the first facility is initialised.
  EXPECT_TRUE(seen.initialised.empty());
}

TEST(StartApp, ReservedFacilityNameIsRefused) {
  StartOptions options;
  options.make_backend = [] { return std::make_unique<shell::test::TestBackend>(); };
  options.assets = std::make_unique<NoAssets>();
  Observed seen;
  options.make_facilities = [&seen] {
    std::vector<std::unique_ptr<shell::Facility>> list;
    // The name "window" is refused even though nothing else in the list uses it.
    list.push_back(std::make_unique<Probe>("window", seen, true));
    return list;
  };
  ::testing::internal::CaptureStderr();
  EXPECT_NE(start_app(std::move(options)), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr().rfind("falha ao iniciar o Kestu: ", 0), 0u);
}

TEST(RecordThread, BuildsTheRecordOnItsOwnThread) {
  auto outcome = build_record(std::make_unique<NoAssets>());
  ASSERT_EQ(outcome.kind, RecordOutcome::Built);
  EXPECT_EQ(outcome.context->config.identity.product_name, "Kestu");
  EXPECT_NE(outcome.context->assets, nullptr);
  // 8388608 bytes is 8 * 1024 * 1024, a stack of 8 MiB.
  EXPECT_EQ(kRecordThreadStack, 8388608u);
  // Linux allows a thread name of 16 bytes including the closing null, so a name above 15
  // characters would be refused.
  EXPECT_LE(std::string(kRecordThreadName).size(), 15u);
}

TEST(RecordThread, ARefusedThreadCarriesTheSystemText) {
  // No system gives a thread a stack this large.
  auto outcome = build_record(std::make_unique<NoAssets>(), std::size_t{1} << 62);
  ASSERT_EQ(outcome.kind, RecordOutcome::ThreadRefused);
  // The wording depends on the system, so only its presence is checked.
  EXPECT_FALSE(outcome.system_error.empty());
}

}  // namespace
}  // namespace kestu::host
