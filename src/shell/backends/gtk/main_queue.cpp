#include "shell/backends/gtk/main_queue.h"

#include <glib.h>

#include "base/callback_guard.h"

namespace kestu::shell::gtk {

std::shared_ptr<MainQueue> MainQueue::instance() {
  // Never destroyed: late posts from threads still running at exit stay valid.
  static auto* queue = new std::shared_ptr<MainQueue>(new MainQueue());
  return *queue;
}

void MainQueue::post(std::function<void()> fn) {
  std::lock_guard lock(mutex_);
  jobs_.push_back(std::move(fn));
  if (wake_pending_) return;
  wake_pending_ = true;
  // One idle source drains the whole queue: strict order, and one wake-up for
  // a burst of posts. g_main_context_invoke would run fn at once when called
  // on the main thread, ahead of earlier posts.
  g_idle_add_full(G_PRIORITY_DEFAULT, &MainQueue::drain, this, nullptr);
}

int MainQueue::drain(void* self) {
  auto* queue = static_cast<MainQueue*>(self);
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(queue->mutex_);
    batch.swap(queue->jobs_);
    queue->wake_pending_ = false;
  }
  // One job's fault must neither end the process nor cost the jobs after it.
  for (auto& job : batch) guarded("main-loop job", job);
  return G_SOURCE_REMOVE;
}

}  // namespace kestu::shell::gtk
