// The async runtime when the system refuses new threads (the thread-quota
// shim is preloaded): the caller gets an error it can answer with, nothing
// ends the process, and the runtime serves again once threads start.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "shell/async_runtime.h"
#include "thread_quota.h"

namespace kestu::shell {
namespace {

using kestu::testing::ThreadQuota;
using namespace std::chrono_literals;

constexpr const char* kRefused =
    "não foi possível criar uma thread: Resource temporarily unavailable";

class RefusedThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kestu::testing::thread_quota_present()) GTEST_SKIP() << "the thread-quota shim is not preloaded";
  }

  // Runs fn as a task of rt and waits for its end.
  static bool run_task(AsyncRuntime& rt, std::function<void()> fn) {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    auto spawned = rt.spawn([&] {
      fn();
      std::lock_guard lock(m);
      done = true;
      cv.notify_all();
    });
    if (!spawned) return false;
    std::unique_lock lock(m);
    return cv.wait_for(lock, 10s, [&] { return done; });
  }
};

TEST_F(RefusedThreads, TaskWithoutAnyWorkerIsRefusedThenServedOnceThreadsStart) {
  AsyncRuntime* rt = nullptr;
  {
    ThreadQuota none(0);
    rt = &AsyncRuntime::create_detached(2);  // its workers are refused too
    bool ran = false;
    auto spawned = rt->spawn([&] { ran = true; });
    ASSERT_FALSE(spawned);
    EXPECT_EQ(spawned.error(), kRefused);
    EXPECT_FALSE(ran);
  }
  bool ran = false;
  EXPECT_TRUE(run_task(*rt, [&] { ran = true; }));
  EXPECT_TRUE(ran);
}

// Quota at the moment a task asks for blocking work: none refuses the job
// (it does not run); one lets the pool's thread start while the worker that
// would take the waiting task's place is refused, and the job still runs.
TEST_F(RefusedThreads, BlockingJobIsRefusedOnlyWhenThePoolHasNoThread) {
  const struct {
    long quota;
    bool job_runs;
  } cases[] = {{0, false}, {1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE("quota " + std::to_string(c.quota));
    AsyncRuntime& rt = AsyncRuntime::create_detached(1);
    bool job_ran = false;
    Status ran;
    ASSERT_TRUE(run_task(rt, [&] {
      ThreadQuota quota(c.quota);
      ran = rt.run_blocking([&] { job_ran = true; });
    }));
    EXPECT_EQ(job_ran, c.job_runs);
    EXPECT_EQ(ran.ok(), c.job_runs);
    if (!ran) {
      EXPECT_EQ(ran.error(), kRefused);
    }

    // Threads start again: the same runtime serves blocking work.
    bool later = false;
    ASSERT_TRUE(run_task(rt, [&] { EXPECT_TRUE(rt.run_blocking([&] { later = true; })); }));
    EXPECT_TRUE(later);
  }
}

}  // namespace
}  // namespace kestu::shell
