#include "shell/async_runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kestu::shell {
namespace {

using namespace std::chrono_literals;

// Waits for a condition with a deadline.
template <class Pred>
bool wait_until(std::mutex& m, std::condition_variable& cv, Pred pred) {
  std::unique_lock lock(m);
  return cv.wait_for(lock, 10s, pred);
}

TEST(AsyncRuntime, RunsSpawnedTasksAndReturnsBlockingResults) {
  auto& rt = AsyncRuntime::instance();
  EXPECT_EQ(&rt, &AsyncRuntime::instance());
  std::mutex m;
  std::condition_variable cv;
  std::string result;
  ASSERT_TRUE(rt.spawn([&] {
    std::string got;
    EXPECT_TRUE(AsyncRuntime::instance().run_blocking([&] { got = "done"; }));
    std::lock_guard lock(m);
    result = got;
    cv.notify_all();
  }));
  EXPECT_TRUE(wait_until(m, cv, [&] { return !result.empty(); }));
  EXPECT_EQ(result, "done");
}

// Blocking jobs that only finish once all of them run at the same time: the
// pool has to grow past any fixed size to let them.
TEST(AsyncRuntime, BlockingPoolGrowsForJobsThatWaitOnEachOther) {
  constexpr int kJobs = 48;
  std::mutex m;
  std::condition_variable cv;
  int started = 0, finished = 0;
  std::vector<std::thread> callers;
  for (int i = 0; i < kJobs; ++i) {
    callers.emplace_back([&] {
      EXPECT_TRUE(AsyncRuntime::instance().run_blocking([&] {
        std::unique_lock lock(m);
        ++started;
        cv.notify_all();
        cv.wait_for(lock, 10s, [&] { return started == kJobs; });
      }));
      std::lock_guard lock(m);
      ++finished;
      cv.notify_all();
    });
  }
  EXPECT_TRUE(wait_until(m, cv, [&] { return finished == kJobs; }));
  for (auto& t : callers) t.join();
  EXPECT_EQ(started, kJobs);
}

// Tasks that wait on blocking jobs hold none of the runtime's workers: with
// two workers and eight tasks waiting, a ninth task still runs at once.
TEST(AsyncRuntime, TasksWaitingOnBlockingJobsLeaveTheWorkersFree) {
  constexpr int kWaiting = 8;
  AsyncRuntime& rt = AsyncRuntime::create_detached(2);
  std::mutex m;
  std::condition_variable cv;
  int waiting = 0, ended = 0;
  bool released = false, ninth_ran = false;
  for (int i = 0; i < kWaiting; ++i) {
    EXPECT_TRUE(rt.spawn([&] {
      EXPECT_TRUE(rt.run_blocking([&] {
        std::unique_lock lock(m);
        ++waiting;
        cv.notify_all();
        cv.wait(lock, [&] { return released; });
      }));
      std::lock_guard lock(m);
      ++ended;
      cv.notify_all();
    }));
  }
  // No ASSERT before the release below: the tasks use this frame's locals.
  EXPECT_TRUE(wait_until(m, cv, [&] { return waiting == kWaiting; }));
  EXPECT_TRUE(rt.spawn([&] {
    std::lock_guard lock(m);
    ninth_ran = true;
    cv.notify_all();
  }));
  EXPECT_TRUE(wait_until(m, cv, [&] { return ninth_ran; }));
  EXPECT_EQ(ended, 0);  // the ninth did not have to wait for one of the eight

  {
    std::lock_guard lock(m);
    released = true;
    cv.notify_all();
  }
  EXPECT_TRUE(wait_until(m, cv, [&] { return ended == kWaiting && ninth_ran; }));
}

}  // namespace
}  // namespace kestu::shell
