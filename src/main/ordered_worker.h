// A thread of its own that runs jobs one at a time, in the order they came.
// The vault's commands run on one: a Secret Service that is on the bus but
// does not answer then holds up only the vault commands behind it, each for
// its bounded time, and never the main loop that draws the window.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "base/result.h"

namespace kestu::host {

class OrderedWorker {
 public:
  // Queues job. The thread starts with the first job; when the system refuses
  // it, the job is dropped, the refusal's text returned, and the next post
  // tries again.
  Status post(std::function<void()> job);

  // The vault commands' worker, made on first use and kept for the process.
  static OrderedWorker& vault();

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool started_ = false;
};

}  // namespace kestu::host
