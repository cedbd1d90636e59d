// The process-wide asynchronous runtime: worker threads for asynchronous
// commands and a pool for blocking work. Created on first use.
#pragma once

#include <functional>

namespace kestu::shell {

class AsyncRuntime {
 public:
  // The one runtime of the process, started on first call.
  static AsyncRuntime& instance();

  // Detached task on a worker thread; nothing waits for it.
  virtual void spawn(std::function<void()> task) = 0;
  // Runs blocking work on the blocking pool and waits for it, returning its
  // result; used from inside a task so workers stay free for others.
  template <class F>
  auto run_blocking(F&& fn) -> decltype(fn());

 protected:
  virtual void spawn_blocking(std::function<void()> job) = 0;
  virtual ~AsyncRuntime() = default;
};

}  // namespace kestu::shell

#include "shell/async_runtime_inl.h"
