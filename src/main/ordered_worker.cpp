/*
 * Posters append under the mutex and a single thread takes from the front, which is what keeps
 * jobs in order.
 */
#include "main/ordered_worker.h"

#include <utility>

#include "base/callback_guard.h"
#include "base/start_thread.h"

namespace kestu::host {

Status OrderedWorker::post(std::function<void()> job) {
  std::lock_guard lock(mutex_);
  if (!started_) {
    auto thread = start_thread([this] { run(); });
    if (!thread) return fail(thread.error());
    thread.value().detach();
    started_ = true;
  }
  jobs_.push_back(std::move(job));
  wake_.notify_one();
  return {};
}

void OrderedWorker::run() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      // The predicate also covers a first job queued before the new thread starts waiting, when
      // its notification reaches nobody.
      wake_.wait(lock, [this] { return !jobs_.empty(); });
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // Run without the lock, so post does not wait for a slow job.
    guarded("vault command", job);
  }
}

OrderedWorker& OrderedWorker::vault() {
  // Never destroyed: its detached thread may wait on it until the process ends.
  static auto* worker = new OrderedWorker;
  return *worker;
}

}  // namespace kestu::host
