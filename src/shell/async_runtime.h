// The process-wide asynchronous runtime: worker threads for asynchronous
// commands and a pool for blocking work. Created on first use.
#pragma once

#include <functional>

#include "base/result.h"

namespace kestu::shell {

class AsyncRuntime {
 public:
  // The one runtime of the process, started on first call with one worker
  // per processor (at least two).
  static AsyncRuntime& instance();
  // The process's runtime, started with `workers` workers when this is the
  // first use. Lets tests run the program as on a machine with few processors.
  static AsyncRuntime& start(unsigned workers);
  // A runtime apart from the process's, never destroyed (tests).
  static AsyncRuntime& create_detached(unsigned workers);

  // Detached task on a worker thread; nothing waits for it. Fails, without
  // keeping task, when no worker is free and the system refuses a new one.
  virtual Status spawn(std::function<void()> task) = 0;
  // Runs job on the blocking pool and waits until it has returned. Fails,
  // without running job, when the pool has no free thread and the system
  // refuses a new one. A task that waits here hands its place to a new worker
  // meanwhile, so however many tasks wait, the others still run at once.
  virtual Status run_blocking(const std::function<void()>& job) = 0;

  // How many workers are free to take tasks when no task waits in run_blocking.
  virtual unsigned workers() const = 0;

 protected:
  virtual ~AsyncRuntime() = default;
};

}  // namespace kestu::shell
