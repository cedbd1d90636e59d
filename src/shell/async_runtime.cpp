#include "shell/async_runtime.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "base/start_thread.h"

namespace kestu::shell {
namespace {

class ThreadPoolRuntime;

// The runtime whose worker the calling thread is, if any.
thread_local ThreadPoolRuntime* worker_of = nullptr;

// Workers for tasks, and a pool for blocking jobs that grows while every
// thread of it is busy and shrinks again when threads stay idle.
//
// A task that waits for a blocking job gives up its place among the workers
// while it waits: a new worker takes the place, and whichever worker is
// surplus once the wait is over leaves after its task. So `workers_` threads
// are always free for tasks, however many tasks wait on slow peers.
class ThreadPoolRuntime final : public AsyncRuntime {
 public:
  explicit ThreadPoolRuntime(unsigned workers) : workers_(std::max(1u, workers)) {
    // Started here, by the thread that makes the runtime, so they share its
    // surroundings; a worker the system refuses now is started on demand.
    std::lock_guard lock(tasks_mutex_);
    while (active_ < workers_ && start_worker()) {
    }
  }

  Status spawn(std::function<void()> task) override {
    std::lock_guard lock(tasks_mutex_);
    tasks_.push_back(std::move(task));
    if (tasks_.size() > idle_ && active_ < workers_ && !start_worker() && active_ == 0) {
      // No worker will come for it: refuse now rather than never answer.
      tasks_.pop_back();
      return fail(last_refusal_);
    }
    tasks_cv_.notify_one();
    return {};
  }

  Status run_blocking(const std::function<void()>& job) override {
    // Shared with the pool's thread, which may still hold it when we return.
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    KESTU_TRY_VOID(spawn_blocking([&job, done] {
      job();
      done->set_value();
    }));
    const bool from_worker = worker_of == this;
    if (from_worker) step_aside();
    finished.wait();
    if (from_worker) step_back();
    return {};
  }

  unsigned workers() const override { return workers_; }

 private:
  static constexpr auto kBlockingKeepAlive = std::chrono::seconds(10);

  // With tasks_mutex_ held. False when the system refused the thread.
  bool start_worker() {
    auto thread = start_thread([this] { work(); });
    if (!thread) {
      last_refusal_ = thread.error();
      return false;
    }
    thread->detach();
    ++active_;
    return true;
  }

  // The calling worker waits for a blocking job: another takes its place. A
  // refused replacement leaves one worker fewer until the wait is over.
  void step_aside() {
    std::lock_guard lock(tasks_mutex_);
    --active_;
    if (active_ < workers_) (void)start_worker();
  }
  void step_back() {
    std::lock_guard lock(tasks_mutex_);
    ++active_;  // possibly one too many: work() lets the surplus go
  }

  void work() {
    worker_of = this;
    std::unique_lock lock(tasks_mutex_);
    while (true) {
      if (active_ > workers_) {
        --active_;
        return;
      }
      if (tasks_.empty()) {
        ++idle_;
        tasks_cv_.wait(lock, [this] { return !tasks_.empty(); });
        --idle_;
      }
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      task();
      task = nullptr;
      lock.lock();
    }
  }

  Status spawn_blocking(std::function<void()> job) {
    std::lock_guard lock(blocking_mutex_);
    blocking_.push_back(std::move(job));
    // Every waiting thread takes one queued job; start another thread when
    // there are more jobs than waiting threads, so no job waits for a busy one.
    if (blocking_.size() > idle_blocking_) {
      auto thread = start_thread([this] { block(); });
      if (!thread) {
        blocking_.pop_back();
        return std::move(thread).take_error();
      }
      thread->detach();
    }
    blocking_cv_.notify_one();
    return {};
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

  const unsigned workers_;

  std::mutex tasks_mutex_;
  std::condition_variable tasks_cv_;
  std::deque<std::function<void()>> tasks_;
  unsigned active_ = 0;  // workers not waiting in run_blocking
  unsigned idle_ = 0;    // of those, the ones waiting for a task
  std::string last_refusal_;

  std::mutex blocking_mutex_;
  std::condition_variable blocking_cv_;
  std::deque<std::function<void()>> blocking_;
  unsigned idle_blocking_ = 0;
};

}  // namespace

AsyncRuntime& AsyncRuntime::instance() {
  return start(std::max(2u, std::thread::hardware_concurrency()));
}

AsyncRuntime& AsyncRuntime::start(unsigned workers) {
  // Never destroyed: detached threads may still use it while the process exits.
  static auto* runtime = new ThreadPoolRuntime(workers);
  return *runtime;
}

AsyncRuntime& AsyncRuntime::create_detached(unsigned workers) {
  return *new ThreadPoolRuntime(workers);
}

}  // namespace kestu::shell
