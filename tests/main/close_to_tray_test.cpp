#include "main/close_to_tray.h"

#include <gtest/gtest.h>

#include "host_fixture.h"

namespace kestu::host {
namespace {

using shell::Json;

class CloseToTrayTest : public testing::HostFixture {};

TEST_F(CloseToTrayTest, CloseHidesTheWindowWhileTheFlagIsOn) {
  start();
  ASSERT_TRUE(*main_->is_visible());
  EXPECT_FALSE(main_->request_close());
  EXPECT_FALSE(main_->destroyed());
  EXPECT_FALSE(*main_->is_visible());
  EXPECT_FALSE(app().inner().pending_exit().has_value());
  // The loop was not asked to end: a job posted now still runs.
  bool ran = false;
  app().run_on_main([&] { ran = true; });
  backend_->run_pending();
  EXPECT_TRUE(ran);
}

TEST_F(CloseToTrayTest, CloseEndsTheProgramWithCodeZeroWhenOff) {
  start();
  ASSERT_TRUE(dispatch("set_close_to_tray", Json{{"on", false}}));
  // The flag alone changes nothing visible.
  EXPECT_TRUE(*main_->is_visible());
  // The loop has ended already, so the exit it asks for is kept as pending.
  EXPECT_TRUE(main_->request_close());
  EXPECT_TRUE(main_->destroyed());
  EXPECT_EQ(app().inner().pending_exit(), 0);
}

TEST_F(CloseToTrayTest, OnAgainHidesAgain) {
  start();
  ASSERT_TRUE(dispatch("set_close_to_tray", Json{{"on", false}}));
  ASSERT_TRUE(dispatch("set_close_to_tray", Json{{"on", true}}));
  EXPECT_FALSE(main_->request_close());
  EXPECT_FALSE(*main_->is_visible());
}

TEST_F(CloseToTrayTest, OtherEventsAreIgnored) {
  start();
  for (auto kind : {shell::WindowEventKind::Resized, shell::WindowEventKind::Focused,
                    shell::WindowEventKind::Moved, shell::WindowEventKind::ThemeChanged,
                    shell::WindowEventKind::Destroyed}) {
    for (bool flag : {true, false}) {
      CLOSE_TO_TRAY.store(flag);
      shell::WindowEvent event(kind);
      handle_window_close(app(), *main_, event);
      EXPECT_FALSE(event.close_prevented());
      EXPECT_TRUE(*main_->is_visible());
      EXPECT_EQ(CLOSE_TO_TRAY.load(), flag);
    }
  }
  // No exit was asked for: the loop still serves.
  bool ran = false;
  app().run_on_main([&] { ran = true; });
  backend_->run_pending();
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace kestu::host
