#include "main/main_window.h"

#include <gtest/gtest.h>

#include "host_fixture.h"

namespace kestu::host {
namespace {

class MainWindowTest : public testing::HostFixture {};

TEST_F(MainWindowTest, FindsWindowMain) {
  start();
  auto window = main_window(app());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->label(), "main");
}

TEST_F(MainWindowTest, ShowRestoresAHiddenMinimisedWindow) {
  start();
  ASSERT_TRUE(main_->minimize());
  ASSERT_TRUE(main_->hide());
  main_->set_focus().ok();
  show_main_window(app());
  EXPECT_TRUE(*main_->is_visible());
  EXPECT_FALSE(*main_->is_minimized());
  EXPECT_TRUE(*main_->is_focused());
  // Again on a window already in front: nothing changes.
  show_main_window(app());
  EXPECT_TRUE(*main_->is_visible());
  EXPECT_TRUE(*main_->is_focused());
}

TEST_F(MainWindowTest, NothingHappensWithoutTheWindow) {
  start();
  // The flag is turned off so that the close request really ends the window, which the null lookup
  // below depends on.
  CLOSE_TO_TRAY.store(false);
  ASSERT_TRUE(main_->request_close());
  EXPECT_EQ(main_window(app()), nullptr);
  // There is no window left to inspect, so the test passes when both calls simply return.
  show_main_window(app());
  hide_main_window(app());
}

TEST_F(MainWindowTest, SecondLaunchHandsItsLinksToTheDeepLinkFacilityThenShows) {
  start();
  std::vector<std::string> payloads;
  app().listen("deep-link://new-url",
               [&](const std::string& payload) { payloads.push_back(payload); });
  hide_main_window(app());
  ASSERT_FALSE(*main_->is_visible());
  auto handle = app();
  on_second_instance(handle, {"/usr/bin/kestu", "--oculto"}, "/home");
  EXPECT_TRUE(payloads.empty());
  EXPECT_TRUE(*main_->is_visible());  // "--oculto" has no effect on a running copy

  hide_main_window(app());
  on_second_instance(handle, {"/usr/bin/kestu", "KestuApp://c/abc"}, "/home");
  ASSERT_EQ(payloads.size(), 1u);
  // As the URL parser writes it: the scheme in lower case.
  EXPECT_EQ(shell::Json::parse(payloads[0]), shell::Json::array({"kestuapp://c/abc"}));
  EXPECT_TRUE(*main_->is_visible());
}

}  // namespace
}  // namespace kestu::host
