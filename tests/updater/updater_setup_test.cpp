// The setup hook's first step: the updater is added from the record's
// settings, and settings it cannot use are reported on stderr while the rest
// of the start goes on.
#include <gtest/gtest.h>

#include <sstream>

#include "host_fixture.h"
#include "shell/facilities/updater/updater.h"
#include "tray/main_tray.h"

namespace kestu::host {
namespace {

struct SetupRun {
  std::string stderr_text;
  bool updater = false;
  bool tray_icon = false;
  bool main_visible = true;
};

// Starts the host on the test backend with "--oculto" and the given
// "updater" section (none for null), as start-up would.
SetupRun run_setup(const std::optional<shell::Json>& section) {
  auto context = testing::host_context();
  if (section) {
    context.config.plugins["updater"] = *section;
  } else {
    context.config.plugins.erase("updater");
  }
  shell::Builder builder;
  EXPECT_TRUE(builder.register_facility(std::make_unique<shell::deep_link::DeepLinkFacility>()));
  EXPECT_TRUE(builder.manage_new<DeepLinks>());
  builder.set_setup(setup_app);
  auto backend = std::make_unique<shell::test::TestBackend>();
  auto* test_backend = backend.get();

  SetupRun run;
  ::testing::internal::CaptureStderr();
  auto runner =
      builder.build(std::move(context), std::move(backend), {"/usr/bin/kestu", "--oculto"});
  if (runner.ok()) {
    auto app = (*runner)->app();
    app.run_on_main([app] { app.exit(0); });
    EXPECT_EQ((*runner)->run(), 0);
  }
  run.stderr_text = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(runner.ok()) << runner.error();
  if (!runner.ok()) return run;
  auto app = (*runner)->app();
  run.updater = app.facility(shell::updater::kFacilityName) != nullptr;
  run.tray_icon = tray::main_tray_icon(app) != nullptr;
  auto main = test_backend->window("main");
  run.main_visible = main && main->is_visible().ok() && *main->is_visible();
  return run;
}

std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix) {
  std::vector<std::string> found;
  std::stringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(prefix, 0) == 0) found.push_back(line);
  }
  return found;
}

TEST(UpdaterSetup, ShippedSettingsAddTheUpdater) {
  auto run = run_setup(testing::host_context().config.plugins.at("updater"));
  EXPECT_TRUE(run.updater);
  EXPECT_TRUE(lines_starting(run.stderr_text, "updater desligado").empty()) << run.stderr_text;
  EXPECT_TRUE(run.tray_icon);
  EXPECT_FALSE(run.main_visible);
}

TEST(UpdaterSetup, UnusableSettingsAreReportedOnceAndTheStartGoesOn) {
  const auto shipped = testing::host_context().config.plugins.at("updater");
  auto http = shipped;
  http["endpoints"] = {"http://api.kestu.net/v1/atualizacoes/webview/desktop/{{target}}"};
  auto bad_key = shipped;
  bad_key["pubkey"] = "dW50cnVzdGVkIGNvbW1lbnQ6IHgKUldTNw==";
  struct Case {
    const char* what;
    std::optional<shell::Json> section;
    const char* line;
  } cases[] = {
      {"missing", std::nullopt, "updater desligado: the configuration has no \"updater\" settings"},
      {"not an object", shell::Json("updater"),
       "updater desligado: the \"updater\" settings are not an object"},
      {"http endpoint", http, nullptr},
      {"bad key", bad_key, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto run = run_setup(c.section);
    auto lines = lines_starting(run.stderr_text, "updater desligado: ");
    ASSERT_EQ(lines.size(), 1u) << run.stderr_text;
    if (c.line) {
      EXPECT_EQ(lines[0], c.line);
    }
    EXPECT_GT(lines[0].size(), std::string("updater desligado: ").size());
    EXPECT_FALSE(run.updater);
    // Steps 2 to 8 ran: the tray icon exists and "--oculto" hid the window.
    EXPECT_TRUE(run.tray_icon);
    EXPECT_FALSE(run.main_visible);
  }
}

}  // namespace
}  // namespace kestu::host
