// Body of AsyncRuntime::run_blocking (a template, so it lives in a header).
#pragma once

#include <future>
#include <memory>
#include <utility>

namespace kestu::shell {

template <class F>
auto AsyncRuntime::run_blocking(F&& fn) -> decltype(fn()) {
  using R = decltype(fn());
  // The job only borrows the task: this call waits until the job finished.
  std::packaged_task<R()> task(std::forward<F>(fn));
  auto result = task.get_future();
  spawn_blocking([&task] { task(); });
  return result.get();
}

}  // namespace kestu::shell
