/*
 * Checks that a reply answers its sink exactly once, whichever copy or thread answers first. Each
 * test gives a Record's sink to a Reply, answers or drops it, then reads the recorded pairs. A
 * Record must outlive the replies made from it, because its sink points back into it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "shell/invoke.h"

namespace kestu::shell {
namespace {

struct Record {
  std::mutex mutex;
  std::vector<std::pair<bool, Json>> answers;
  Reply::Sink sink() {
    return [this](bool ok, Json v) {
      std::lock_guard lock(mutex);
      answers.emplace_back(ok, std::move(v));
    };
  }
};

TEST(Reply, FirstAnswerAcrossThreadsWinsAndIsTheOnlyOne) {
  for (int round = 0; round < 200; ++round) {
    Record record;
    Reply reply(record.sink());
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
      Reply copy = reply;  // every thread holds its own copy
      // The threads spin until go is set, after all eight have been started, so that their answers
      // really compete.
      threads.emplace_back([copy, t, &go] {
        while (!go) std::this_thread::yield();
        if (t % 2) {
          copy.resolve(t);
        } else {
          copy.reject(t);
        }
      });
    }
    go = true;
    for (auto& t : threads) t.join();
    ASSERT_EQ(record.answers.size(), 1u);
    EXPECT_TRUE(reply.answered());
    // Odd threads resolve and even ones reject with their own number, so the flag must match the
    // value's parity.
    EXPECT_EQ(record.answers[0].first, record.answers[0].second.get<int>() % 2 == 1);
  }
}

TEST(Reply, LaterAnswersAreIgnored) {
  Record record;
  {
    Reply reply(record.sink());
    EXPECT_FALSE(reply.answered());
    reply.resolve("first");
    reply.reject("second");
  }
  ASSERT_EQ(record.answers.size(), 1u);
  EXPECT_TRUE(record.answers[0].first);
  EXPECT_EQ(record.answers[0].second, "first");
}

TEST(Reply, DroppedUnansweredRejectsOnce) {
  Record record;
  {
    // The scope destroys both copies before the check; together they may reject only once.
    Reply reply(record.sink());
    Reply copy = reply;
  }
  ASSERT_EQ(record.answers.size(), 1u);
  EXPECT_FALSE(record.answers[0].first);
  EXPECT_EQ(record.answers[0].second, Reply::kReplyDropped);
  Reply empty;  // a default reply answers nowhere and does not crash
  empty.resolve(1);
  EXPECT_FALSE(empty.answered());
}

}  // namespace
}  // namespace kestu::shell
