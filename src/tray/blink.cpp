#include "tray/blink.h"

#include <pthread.h>

#include <cstring>
#include <future>
#include <memory>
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

bool set_image_on_main(const shell::App& app, std::shared_ptr<TrayIcon> icon,
                       TrayIconVariant variant) {
  auto done = std::make_shared<std::promise<bool>>();
  auto result = done->get_future();
  app.run_on_main([icon = std::move(icon), image = tray_image(variant), done] {
    done->set_value(icon->set_icon(image).ok());
  });
  return result.wait_for(kMainThreadWait) == std::future_status::ready && result.get();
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
