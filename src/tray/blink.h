// The tray-blink thread: while messages are unread the icon alternates
// between the colour image and the panel's resting image, one 600 ms tick each.
#pragma once

#include <chrono>

#include "base/result.h"
#include "shell/app.h"
#include "tray/tray_variant.h"

namespace kestu::tray {

inline constexpr std::chrono::milliseconds kBlinkTick{600};

// One tick's decision and the icon change it calls for, without the sleep.
class BlinkLoop {
 public:
  BlinkLoop(shell::App app, TrayIconVariant start) : app_(std::move(app)), shown_(start) {}
  void tick();
  TrayIconVariant shown() const { return shown_; }
  bool phase() const { return phase_; }

 private:
  shell::App app_;
  bool phase_ = false;
  TrayIconVariant shown_;
};

// Sleep, tick, forever.
[[noreturn]] void blink_tray_icon(shell::App app, TrayIconVariant start);
// The thread's body.
[[noreturn]] void tray_blink_entry(shell::App app, TrayIconVariant start);

// Starts the detached thread "tray-blink"; the operating system's error text
// when it refuses.
Status start_tray_blink_thread(shell::App app, TrayIconVariant start);

}  // namespace kestu::tray
