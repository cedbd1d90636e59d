// An in-process backend without a display: windows are plain records of their
// state, the loop is a queue run on the calling thread. Lets tests drive the
// shell end to end (bridge messages from a chosen address, close requests,
// the scripts each page received).
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shell/backend.h"

namespace kestu::shell::test {

class TestBackend;

// One answer a page received through its bridge.
struct PageAnswer {
  bool ok = false;
  Json value;
};

class TestWindow final : public Window {
 public:
  TestWindow(TestBackend& backend, WindowConfig config, WebViewSetup setup);

  const std::string& label() const override { return config_.label; }
  bool is_webview_window() const override { return true; }
  std::string url() const override;

  Status show() override;
  Status hide() override;
  Status unminimize() override;
  Status minimize() override;
  Status set_focus() override;
  Status toggle_maximize() override;
  Status start_dragging() override;
  Status close() override;
  Status set_position(Position) override;
  Status request_user_attention(std::optional<AttentionKind>) override;

  Result<bool> is_visible() const override;
  Result<bool> is_focused() const override;
  Result<bool> is_maximized() const override;
  Result<bool> is_minimized() const override;
  Result<bool> is_fullscreen() const override;
  Result<bool> is_decorated() const override;
  Result<Position> outer_position() const override;
  Result<Size> inner_size() const override;
  Result<Size> outer_size() const override;
  Result<Position> inner_position() const override;
  Result<double> scale_factor() const override;
  Result<bool> is_resizable() const override;
  Result<bool> is_maximizable() const override;
  Result<bool> is_minimizable() const override;
  Result<bool> is_closable() const override;
  Result<bool> is_enabled() const override;
  Result<bool> is_always_on_top() const override;
  Result<std::string> title() const override;
  Result<std::optional<Theme>> theme() const override;
  Result<std::optional<Monitor>> current_monitor() const override;
  Result<std::optional<Monitor>> primary_monitor() const override;
  Result<std::optional<Monitor>> monitor_from_point(Position point) const override;
  Result<std::vector<Monitor>> available_monitors() const override;
  Result<Position> cursor_position() const override;
  Result<Position> webview_position() const override;
  Result<Size> webview_size() const override;
  Status toggle_devtools() override;

  Status eval(std::string script) override;

  // --- for tests (main thread unless said otherwise) ---
  const WindowConfig& config() const { return config_; }
  const WebViewSetup& setup() const { return setup_; }
  // The page now shown is at url (e.g. after a navigation to another site).
  void navigate(std::string url);
  // Sends message through the bridge as the page's isolated relay would.
  void deliver_message(std::string message);
  // Raises a close request as the system's close button does; true when the
  // window was destroyed.
  bool request_close();
  // Any thread.
  std::vector<std::string> evaluated_scripts() const;
  // Every host event the page was given, in order: the items of each event
  // batch among the evaluated scripts.
  std::vector<Json> dispatched_events() const;
  std::size_t evaluated_count() const;
  std::vector<PageAnswer> answers() const;
  void clear_records();
  // Waits until at least n answers arrived (answers may come from other
  // threads); false when the deadline passed first.
  bool wait_for_answers(std::size_t n, std::chrono::milliseconds deadline) const;
  bool destroyed() const { return destroyed_; }
  std::optional<AttentionKind> attention() const { return attention_; }
  int drag_count() const { return drags_; }
  int devtools_toggles() const { return devtools_toggles_; }

 private:
  Status usable() const;
  void raise(WindowEventKind kind, WindowEvent* out = nullptr);

  TestBackend& backend_;
  WindowConfig config_;
  WebViewSetup setup_;
  std::string url_;
  bool visible_, focused_, maximized_, fullscreen_, minimized_ = false;
  bool destroyed_ = false;
  Position position_{0, 0};
  std::optional<AttentionKind> attention_;
  int drags_ = 0;
  int devtools_toggles_ = 0;

  mutable std::mutex records_mutex_;
  mutable std::condition_variable answers_cv_;
  std::vector<std::string> scripts_;
  std::vector<PageAnswer> answers_;
};

class TestBackend final : public Backend {
 public:
  TestBackend();

  std::string os_name() const override { return "linux"; }
  Status create_event_loop() override;
  void set_default_icon(const IconImage& icon) override { default_icon_ = icon; }
  Result<std::shared_ptr<Window>> create_window(const WindowConfig&, WebViewSetup) override;
  int run(std::function<void()> on_ready) override;
  void exit(int code) override;
  void post(std::function<void()> fn) override;
  bool on_main_thread() const override { return std::this_thread::get_id() == main_thread_; }

  // --- for tests ---
  // Runs every job queued so far, and those they queue, on the calling
  // thread, which becomes the main thread. For driving the shell after run()
  // returned.
  void run_pending();
  std::vector<std::shared_ptr<TestWindow>> windows() const { return windows_; }
  std::shared_ptr<TestWindow> window(std::string_view label) const;
  // Next create_event_loop / create_window fails with text.
  std::optional<std::string> fail_event_loop;
  std::optional<std::string> fail_window;
  int event_loops_created() const { return loops_; }
  const std::optional<IconImage>& default_icon() const { return default_icon_; }
  // The display the windows see: its monitors (the first is the primary
  // one), the pointer and the preferred theme.
  std::vector<Monitor> monitors = {Monitor{.name = "TEST-1",
                                           .position = {0, 0},
                                           .size = {1920, 1080},
                                           .scale_factor = 1.0,
                                           .work_area_position = {0, 32},
                                           .work_area_size = {1920, 1048}}};
  Position cursor{0, 0};
  std::optional<Theme> theme;

 private:
  friend class TestWindow;
  std::optional<std::function<void()>> next_job(bool wait);

  std::thread::id main_thread_;
  std::vector<std::shared_ptr<TestWindow>> windows_;
  std::optional<IconImage> default_icon_;
  int loops_ = 0;

  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> jobs_;
  std::optional<int> exit_code_;
};

}  // namespace kestu::shell::test
