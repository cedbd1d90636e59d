// Work posted to the GTK main thread from any thread, run in posting order.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace kestu::shell::gtk {

class MainQueue : public std::enable_shared_from_this<MainQueue> {
 public:
  // The queue of the process; its main thread is the one that first made it
  // (the backend makes it while setting up the event loop).
  static std::shared_ptr<MainQueue> instance();

  // Queues fn behind everything posted before it. Safe from any thread; from
  // the main thread too, fn runs later, never inside this call.
  void post(std::function<void()> fn);
  bool on_main_thread() const { return std::this_thread::get_id() == main_thread_; }

 private:
  MainQueue() : main_thread_(std::this_thread::get_id()) {}
  static int drain(void* self);

  const std::thread::id main_thread_;
  std::mutex mutex_;
  std::deque<std::function<void()>> jobs_;
  bool wake_pending_ = false;
};

}  // namespace kestu::shell::gtk
