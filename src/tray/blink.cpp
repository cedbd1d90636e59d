#include "tray/blink.h"

#include <pthread.h>

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "base/system_error.h"
#include "tray/main_tray.h"
#include "tray/theme_probe.h"
#include "tray/tray_images.h"

namespace kestu::tray {
namespace {

// How long a tick waits for the main thread to change the image; a loop
// that does not turn by then counts as a failed change, tried again later.
constexpr std::chrono::seconds kMainThreadWait{2};

// One image change handed to the main thread. A change the tick stopped
// waiting for is dropped when its turn comes, never made late: the loop's
// record of the shown image must stay what the tray really shows.
class ImageChange {
 public:
  // Main thread: false when the tick gave up before this ran.
  bool begin() {
    std::lock_guard lock(mutex_);
    if (state_ == State::Abandoned) return false;
    state_ = State::Running;
    return true;
  }
  void finish(bool set) {
    std::lock_guard lock(mutex_);
    state_ = set ? State::Set : State::Failed;
    changed_.notify_all();
  }

  // Blink thread: true when the image was set. A change already running
  // when the wait ends is waited for to its end, so that its outcome is known.
  bool wait() {
    std::unique_lock lock(mutex_);
    const auto settled = [this] { return state_ == State::Set || state_ == State::Failed; };
    if (!changed_.wait_for(lock, kMainThreadWait, settled)) {
      if (state_ == State::Queued) {
        state_ = State::Abandoned;
        return false;
      }
      changed_.wait(lock, settled);
    }
    return state_ == State::Set;
  }

 private:
  enum class State { Queued, Running, Set, Failed, Abandoned };
  std::mutex mutex_;
  std::condition_variable changed_;
  State state_ = State::Queued;
};

bool set_image_on_main(const shell::App& app, std::shared_ptr<TrayIcon> icon,
                       TrayIconVariant variant) {
  auto change = std::make_shared<ImageChange>();
  app.run_on_main([icon = std::move(icon), image = tray_image(variant), change] {
    if (change->begin()) change->finish(icon->set_icon(image).ok());
  });
  return change->wait();
}

struct BlinkStart {
  shell::App app;
  TrayIconVariant variant;
};

void* blink_thread_main(void* arg) {
  std::unique_ptr<BlinkStart> start(static_cast<BlinkStart*>(arg));
  tray_blink_entry(std::move(start->app), start->variant);
}

}  // namespace

void BlinkLoop::tick() {
  phase_ = !phase_ && UNREAD.load() != 0;
  // Read on every tick, so a change of the desktop's theme shows within one.
  const TrayIconVariant theme = theme_variant();
  const TrayIconVariant wanted = phase_ ? TrayIconVariant::Colour : theme;
  if (wanted == shown_) return;
  auto icon = main_tray_icon(app_);
  if (!icon) return;
  if (set_image_on_main(app_, std::move(icon), wanted)) shown_ = wanted;
}

void blink_tray_icon(shell::App app, TrayIconVariant start) {
  BlinkLoop loop(std::move(app), start);
  for (;;) {
    std::this_thread::sleep_for(kBlinkTick);
    loop.tick();
  }
}

void tray_blink_entry(shell::App app, TrayIconVariant start) {
  blink_tray_icon(std::move(app), start);
}

Status start_tray_blink_thread(shell::App app, TrayIconVariant start) {
  auto* arg = new BlinkStart{std::move(app), start};
  pthread_t thread;
  if (int error = pthread_create(&thread, nullptr, blink_thread_main, arg); error != 0) {
    delete arg;
    return fail(system_error_text(error));
  }
  pthread_setname_np(thread, "tray-blink");
  pthread_detach(thread);
  return {};
}

}  // namespace kestu::tray
