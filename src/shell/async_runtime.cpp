#include "shell/async_runtime.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace kestu::shell {
namespace {

// A fixed set of workers for tasks, and a pool for blocking jobs that grows
// while every thread of it is busy and shrinks again when threads stay idle.
class ThreadPoolRuntime final : public AsyncRuntime {
 public:
  ThreadPoolRuntime() {
    unsigned n = std::max(2u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < n; ++i) std::thread([this] { work(); }).detach();
  }

  void spawn(std::function<void()> task) override {
    {
      std::lock_guard lock(tasks_mutex_);
      tasks_.push_back(std::move(task));
    }
    tasks_cv_.notify_one();
  }

 protected:
  void spawn_blocking(std::function<void()> job) override {
    std::lock_guard lock(blocking_mutex_);
    blocking_.push_back(std::move(job));
    // Every waiting thread takes one queued job; start another thread when
    // there are more jobs than waiting threads, so no job waits for a busy one.
    if (blocking_.size() > idle_blocking_) std::thread([this] { block(); }).detach();
    blocking_cv_.notify_one();
  }

 private:
  static constexpr auto kBlockingKeepAlive = std::chrono::seconds(10);

  void work() {
    while (true) {
      std::function<void()> task;
      {
        std::unique_lock lock(tasks_mutex_);
        tasks_cv_.wait(lock, [this] { return !tasks_.empty(); });
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
  }

  void block() {
    std::unique_lock lock(blocking_mutex_);
    while (true) {
      if (blocking_.empty()) {
        ++idle_blocking_;
        blocking_cv_.wait_for(lock, kBlockingKeepAlive, [this] { return !blocking_.empty(); });
        --idle_blocking_;
        if (blocking_.empty()) return;  // idle for the whole keep-alive: retire
      }
      auto job = std::move(blocking_.front());
      blocking_.pop_front();
      lock.unlock();
      job();
      job = nullptr;
      lock.lock();
    }
  }

  std::mutex tasks_mutex_;
  std::condition_variable tasks_cv_;
  std::deque<std::function<void()>> tasks_;

  std::mutex blocking_mutex_;
  std::condition_variable blocking_cv_;
  std::deque<std::function<void()>> blocking_;
  unsigned idle_blocking_ = 0;
};

}  // namespace

AsyncRuntime& AsyncRuntime::instance() {
  // Never destroyed: detached threads may still use it while the process exits.
  static auto* runtime = new ThreadPoolRuntime();
  return *runtime;
}

}  // namespace kestu::shell
