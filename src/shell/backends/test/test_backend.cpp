#include "shell/backends/test/test_backend.h"

#include <algorithm>
#include <utility>

namespace kestu::shell::test {

// The later initialisers read config_ and setup_, not the moved-from parameters, so those two must
// stay declared first in the class. A window configured as hidden starts unfocused even when its
// focus option is set.
TestWindow::TestWindow(TestBackend& backend, WindowConfig config, WebViewSetup setup)
    : backend_(backend),
      config_(std::move(config)),
      setup_(std::move(setup)),
      url_(setup_.start_url),
      visible_(config_.visible),
      focused_(config_.visible && config_.focus),
      maximized_(config_.maximized),
      fullscreen_(config_.fullscreen) {}

// The thread is checked first because destroyed_ has no lock and belongs to the main thread.
Status TestWindow::usable() const {
  if (!backend_.on_main_thread()) return fail("window operation off the main thread");
  if (destroyed_) return fail("window " + config_.label + " is destroyed");
  return {};
}

// The hook edits the local event in place; the copy in out is how request_close learns whether
// closing was prevented. Without a hook the event comes back as constructed.
void TestWindow::raise(WindowEventKind kind, WindowEvent* out) {
  WindowEvent event(kind);
  if (setup_.on_window_event) setup_.on_window_event(*this, event);
  if (out) *out = event;
}

std::string TestWindow::url() const {
  return url_;
}

Status TestWindow::show() {
  KESTU_TRY_VOID(usable());
  visible_ = true;
  return {};
}

// A hidden window cannot keep the focus, and show does not give it back; that takes a set_focus
// call.
Status TestWindow::hide() {
  KESTU_TRY_VOID(usable());
  visible_ = false;
  focused_ = false;
  return {};
}

Status TestWindow::unminimize() {
  KESTU_TRY_VOID(usable());
  minimized_ = false;
  return {};
}

Status TestWindow::minimize() {
  KESTU_TRY_VOID(usable());
  minimized_ = true;
  focused_ = false;
  return {};
}

Status TestWindow::set_focus() {
  KESTU_TRY_VOID(usable());
  // Focusing a hidden window succeeds but changes nothing and raises no event.
  if (visible_) {
    focused_ = true;
    raise(WindowEventKind::Focused);
  }
  return {};
}

Status TestWindow::toggle_maximize() {
  KESTU_TRY_VOID(usable());
  maximized_ = !maximized_;
  // The flag is already flipped when the hook runs. inner_size keeps reporting the configured size
  // all the same.
  raise(WindowEventKind::Resized);
  return {};
}

Status TestWindow::start_dragging() {
  KESTU_TRY_VOID(usable());
  ++drags_;
  return {};
}

// Succeeds even when the hook prevented the close; call request_close to learn the outcome.
Status TestWindow::close() {
  KESTU_TRY_VOID(usable());
  request_close();
  return {};
}

// Raises CloseRequested first; if the hook prevents it, the window stays as it was. A window
// already destroyed answers true without raising anything.
bool TestWindow::request_close() {
  if (destroyed_) return true;
  WindowEvent event(WindowEventKind::CloseRequested);
  raise(WindowEventKind::CloseRequested, &event);
  if (event.close_prevented()) return false;
  // Set before the Destroyed event, so a hook that operates on the window gets an error and a
  // nested close request returns at once.
  destroyed_ = true;
  visible_ = false;
  // Keep the window alive through its own Destroyed event: the shell drops
  // its reference while handling it.
  auto self = backend_.window(config_.label);
  raise(WindowEventKind::Destroyed);
  // Removed only after the hook has run: until then window() still finds the label and
  // create_window refuses to reuse it.
  auto& all = backend_.windows_;
  all.erase(std::remove(all.begin(), all.end(), self), all.end());
  return true;
}

Status TestWindow::set_position(Position p) {
  KESTU_TRY_VOID(usable());
  position_ = p;
  raise(WindowEventKind::Moved);
  return {};
}

// An empty kind withdraws an earlier request.
Status TestWindow::request_user_attention(std::optional<AttentionKind> kind) {
  KESTU_TRY_VOID(usable());
  attention_ = kind;
  return {};
}

Result<bool> TestWindow::is_visible() const {
  KESTU_TRY_VOID(usable());
  return visible_;
}
Result<bool> TestWindow::is_focused() const {
  KESTU_TRY_VOID(usable());
  return focused_;
}
Result<bool> TestWindow::is_maximized() const {
  KESTU_TRY_VOID(usable());
  return maximized_;
}
Result<bool> TestWindow::is_minimized() const {
  KESTU_TRY_VOID(usable());
  return minimized_;
}
Result<bool> TestWindow::is_fullscreen() const {
  KESTU_TRY_VOID(usable());
  return fullscreen_;
}
Result<bool> TestWindow::is_decorated() const {
  KESTU_TRY_VOID(usable());
  return config_.decorations;
}
Result<Position> TestWindow::outer_position() const {
  KESTU_TRY_VOID(usable());
  return position_;
}
// Fixed by the configuration: maximising does not change it.
Result<Size> TestWindow::inner_size() const {
  KESTU_TRY_VOID(usable());
  return Size{config_.width, config_.height};
}
Result<Size> TestWindow::outer_size() const {
  return inner_size();
}
Result<Position> TestWindow::inner_position() const {
  return outer_position();  // no frame around a test window
}
Result<double> TestWindow::scale_factor() const {
  auto monitor = KESTU_TRY(current_monitor());
  // current_monitor falls back to the primary monitor, so it is empty only when the monitor list
  // is; the scale is then 1.0.
  return monitor ? monitor->scale_factor : 1.0;
}
Result<bool> TestWindow::is_resizable() const {
  KESTU_TRY_VOID(usable());
  return config_.resizable;
}
Result<bool> TestWindow::is_maximizable() const {
  KESTU_TRY_VOID(usable());
  return config_.maximizable;
}
Result<bool> TestWindow::is_minimizable() const {
  KESTU_TRY_VOID(usable());
  return config_.minimizable;
}
Result<bool> TestWindow::is_closable() const {
  KESTU_TRY_VOID(usable());
  return config_.closable;
}
Result<bool> TestWindow::is_enabled() const {
  KESTU_TRY_VOID(usable());
  return true;
}
Result<bool> TestWindow::is_always_on_top() const {
  KESTU_TRY_VOID(usable());
  return config_.always_on_top;
}
Result<std::string> TestWindow::title() const {
  KESTU_TRY_VOID(usable());
  return config_.title;
}
Result<std::optional<Theme>> TestWindow::theme() const {
  KESTU_TRY_VOID(usable());
  return backend_.theme;
}

namespace {
// The left and top edges belong to the monitor, the right and bottom ones do not. At x = 0 with
// width 1920, x = 1919 is inside and 1920 falls to a neighbour starting there, so adjoining
// monitors never both match.
bool contains(const Monitor& m, Position p) {
  return p.x >= m.position.x && p.x < m.position.x + m.size.width && p.y >= m.position.y &&
         p.y < m.position.y + m.size.height;
}
}  // namespace

// Only the window's top-left corner counts, and the first match wins if monitors overlap.
Result<std::optional<Monitor>> TestWindow::current_monitor() const {
  KESTU_TRY_VOID(usable());
  for (const Monitor& m : backend_.monitors)
    if (contains(m, position_)) return std::optional<Monitor>(m);
  // Off every screen: the system puts it on the primary one.
  return primary_monitor();
}
Result<std::optional<Monitor>> TestWindow::primary_monitor() const {
  KESTU_TRY_VOID(usable());
  if (backend_.monitors.empty()) return std::optional<Monitor>();
  return std::optional<Monitor>(backend_.monitors.front());
}
Result<std::optional<Monitor>> TestWindow::monitor_from_point(Position point) const {
  KESTU_TRY_VOID(usable());
  for (const Monitor& m : backend_.monitors)
    if (contains(m, point)) return std::optional<Monitor>(m);
  // Unlike current_monitor, a point off every screen yields an empty result, not the primary
  // monitor.
  return std::optional<Monitor>();
}
Result<std::vector<Monitor>> TestWindow::available_monitors() const {
  KESTU_TRY_VOID(usable());
  return backend_.monitors;
}
Result<Position> TestWindow::cursor_position() const {
  KESTU_TRY_VOID(usable());
  return backend_.cursor;
}
Result<Position> TestWindow::webview_position() const {
  KESTU_TRY_VOID(usable());
  return Position{0, 0};  // the web view fills its window
}
Result<Size> TestWindow::webview_size() const {
  return inner_size();
}
Status TestWindow::toggle_devtools() {
  KESTU_TRY_VOID(usable());
  ++devtools_toggles_;
  return {};
}

// Records the script without running it.
Status TestWindow::eval(std::string script) {
  KESTU_TRY_VOID(usable());
  std::lock_guard lock(records_mutex_);
  scripts_.push_back(std::move(script));
  return {};
}

// Raises no event and leaves the setup's start address alone. The bridge reads url() when a
// message arrives, so later messages are judged by this address.
void TestWindow::navigate(std::string url) {
  url_ = std::move(url);
}

// The reply holds a plain pointer to this window, which must therefore outlive any pending answer.
// Without a message handler nothing is recorded.
void TestWindow::deliver_message(std::string message) {
  if (!setup_.on_message) return;
  // Like the web view's reply: may be answered from any thread, recorded once.
  Reply reply([this](bool ok, Json value) {
    {
      std::lock_guard lock(records_mutex_);
      answers_.push_back({ok, std::move(value)});
    }
    answers_cv_.notify_all();
  });
  setup_.on_message(std::move(message), std::move(reply));
}

std::vector<Json> TestWindow::dispatched_events() const {
  static constexpr std::string_view kOpen = "window.__KESTU_INTERNALS__.dispatch(";
  static constexpr std::string_view kClose = ");";
  std::vector<Json> events;
  for (const std::string& script : evaluated_scripts()) {
    std::string_view s = script;
    auto at = s.find(kOpen);
    if (at == std::string_view::npos || !s.ends_with(kClose)) continue;
    s = s.substr(at + kOpen.size(), s.size() - at - kOpen.size() - kClose.size());
    Json batch = Json::parse(s, nullptr, /*allow_exceptions=*/false);
    if (!batch.is_array()) continue;
    for (auto& event : batch) events.push_back(std::move(event));
  }
  return events;
}

std::vector<std::string> TestWindow::evaluated_scripts() const {
  std::lock_guard lock(records_mutex_);
  return scripts_;
}

std::size_t TestWindow::evaluated_count() const {
  std::lock_guard lock(records_mutex_);
  return scripts_.size();
}

std::vector<PageAnswer> TestWindow::answers() const {
  std::lock_guard lock(records_mutex_);
  return answers_;
}

void TestWindow::clear_records() {
  std::lock_guard lock(records_mutex_);
  scripts_.clear();
  answers_.clear();
}

// Counts all answers since the last clear_records, including those that came before the call: with
// two recorded, waiting for one more means passing 3. The lock is released while waiting so that
// replies can be recorded.
bool TestWindow::wait_for_answers(std::size_t n, std::chrono::milliseconds deadline) const {
  std::unique_lock lock(records_mutex_);
  return answers_cv_.wait_for(lock, deadline, [&] { return answers_.size() >= n; });
}

// The constructing thread is the main one until run or run_pending is called.
TestBackend::TestBackend() : main_thread_(std::this_thread::get_id()) {}

Status TestBackend::create_event_loop() {
  // The exchange empties the field as it takes the text, so one setting fails one call and the
  // next succeeds.
  if (fail_event_loop) return fail(*std::exchange(fail_event_loop, std::nullopt));
  ++loops_;
  return {};
}

Result<std::shared_ptr<Window>> TestBackend::create_window(const WindowConfig& config,
                                                           WebViewSetup setup) {
  if (fail_window) return fail(*std::exchange(fail_window, std::nullopt));
  // Labels must be unique because window(), and through it request_close, finds a window by label
  // alone.
  if (window(config.label)) return fail("a window labelled " + config.label + " already exists");
  auto w = std::make_shared<TestWindow>(*this, config, std::move(setup));
  windows_.push_back(w);
  return std::shared_ptr<Window>(w);
}

std::shared_ptr<TestWindow> TestBackend::window(std::string_view label) const {
  for (const auto& w : windows_)
    if (w->label() == label) return w;
  return nullptr;
}

// An exit code takes precedence over queued jobs, which stay queued for a later run. The job is
// handed out to run without the lock, so it can itself call post or exit.
std::optional<std::function<void()>> TestBackend::next_job(bool wait) {
  std::unique_lock lock(mutex_);
  if (wait) cv_.wait(lock, [this] { return !jobs_.empty() || exit_code_; });
  if (exit_code_ || jobs_.empty()) return std::nullopt;
  auto job = std::move(jobs_.front());
  jobs_.pop_front();
  return job;
}

int TestBackend::run(std::function<void()> on_ready) {
  main_thread_ = std::this_thread::get_id();
  {
    std::lock_guard lock(mutex_);
    // Drops the code left by an earlier run, which would otherwise end this one before its first
    // job.
    exit_code_.reset();
    // Goes to the front so that it runs before jobs posted ahead of run.
    jobs_.push_front(std::move(on_ready));
  }
  while (auto job = next_job(/*wait=*/true)) (*job)();
  std::lock_guard lock(mutex_);
  // A waiting next_job returns nothing only once an exit code is set, so there is a value to read
  // here.
  return *exit_code_;
}

void TestBackend::run_pending() {
  main_thread_ = std::this_thread::get_id();
  {
    std::lock_guard lock(mutex_);
    // After run() has returned its exit code is still stored, and next_job would hand out nothing.
    exit_code_.reset();
  }
  while (auto job = next_job(/*wait=*/false)) (*job)();
}

void TestBackend::exit(int code) {
  {
    std::lock_guard lock(mutex_);
    // The first code wins: exit(1) followed by exit(0) ends the loop with 1.
    if (!exit_code_) exit_code_ = code;
  }
  cv_.notify_all();
}

// A job posted after exit is kept and runs in the next run or run_pending.
void TestBackend::post(std::function<void()> fn) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(fn));
  }
  cv_.notify_all();
}

}  // namespace kestu::shell::test
