/*
 * Checks how events emitted by the host reach the pages: they are gathered per window and sent as
 * one script when the main loop turns. The fixture starts two windows, "main" and "other", and
 * clears their records. A test then emits, calls run_pending to let the loop turn, and takes the
 * evaluated scripts apart with events_of. Without that call nothing is delivered, and the script
 * counts keep growing until the records are cleared again.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "shell/js_escape.h"
#include "shell/json_io.h"
#include "shell_fixture.h"

namespace kestu::shell::test {
namespace {

constexpr std::string_view kDispatchHead =
    "if(location.protocol+\"//\"+location.host===\"kestu://localhost\")"
    "window.__KESTU_INTERNALS__.dispatch(";

// The events array of one dispatch script, which runs only where the page
// still shows the program's own origin.
Json events_of(const std::string& script) {
  // EXPECT and not ASSERT, because gtest's fatal assertions work only in functions that return
  // void.
  EXPECT_EQ(script.substr(0, kDispatchHead.size()), kDispatchHead);
  EXPECT_EQ(script.substr(script.size() - 2), ");");
  // Cuts off the head and the two closing characters ");", leaving just the JSON array that was
  // passed to dispatch.
  auto inner = script.substr(kDispatchHead.size(), script.size() - kDispatchHead.size() - 2);
  return Json::parse(inner);
}

class EmitterTest : public ShellFixture {
 protected:
  void SetUp() override {
    Context context = test_context();
    WindowConfig other;
    other.label = "other";
    context.config.windows.push_back(other);
    start(std::move(context));
    other_ = backend_->window("other");
    // Anything evaluated while the windows were starting is dropped, so the counts in the tests
    // cover their own events only.
    main_->clear_records();
    other_->clear_records();
  }
  // Shared ownership keeps the window's records readable after the window has been closed.
  std::shared_ptr<TestWindow> other_;
};

TEST_F(EmitterTest, OneTurnsEventsReachEachPageInOneScriptInOrder) {
  for (int i = 0; i < 500; ++i) ASSERT_TRUE(app().emit("irc-line", {{"n", i}}).ok());
  EXPECT_TRUE(main_->evaluated_scripts().empty());  // nothing before the main loop turns
  backend_->run_pending();

  // Both windows must have received the whole batch: one script each, with events[i] holding n = i
  // for all 500.
  for (const auto& window : {main_, other_}) {
    auto scripts = window->evaluated_scripts();
    ASSERT_EQ(scripts.size(), 1u);
    Json events = events_of(scripts[0]);
    ASSERT_EQ(events.size(), 500u);
    for (int i = 0; i < 500; ++i) {
      EXPECT_EQ(events[i]["event"], "irc-line");
      EXPECT_EQ(events[i]["payload"]["n"], i);
    }
  }
  // A later turn makes a new script.
  ASSERT_TRUE(app().emit("irc-status", nullptr).ok());
  backend_->run_pending();
  // The records were not cleared, so this is the first script plus the new one.
  EXPECT_EQ(main_->evaluated_scripts().size(), 2u);
}

// The host's own payloads are bounded too: writing one too deep would
// recurse once per level on the emitting thread.
TEST_F(EmitterTest, APayloadTooDeepToWriteIsRefusedAndSendsNothing) {
  // One level past the bound, 129, and a depth far beyond it: the check must hold at the edge and
  // also survive the extreme.
  for (std::size_t levels : {kMaxJsonDepth + 1, std::size_t{100000}}) {
    Json deep = Json::array();
    Json* inner = &deep;
    // Starts at 1 because the outer array is already the first level. Each step goes down into the
    // array just added, so building needs no recursion.
    for (std::size_t i = 1; i < levels; ++i) inner = &inner->emplace_back(Json::array());
    auto status = app().emit_to("main", "deep", deep);
    ASSERT_FALSE(status.ok()) << levels;
    EXPECT_EQ(status.error(), "payload nested more than 128 levels deep");
    EXPECT_FALSE(app().emit("deep", deep).ok());
  }
  // A later event arrives alone, which proves the refused ones left nothing in the queue.
  ASSERT_TRUE(app().emit("after", 1).ok());
  backend_->run_pending();
  ASSERT_EQ(main_->evaluated_scripts().size(), 1u);
  Json events = events_of(main_->evaluated_scripts()[0]);
  EXPECT_EQ(events, Json::parse(R"([{"event":"after","payload":1}])"));
}

TEST_F(EmitterTest, TargetedEventsReachOnlyTheirWindowAndKeepTheOrder) {
  ASSERT_TRUE(app().emit("a", 1).ok());
  ASSERT_TRUE(app().emit_to("main", "deep-link", nullptr).ok());
  ASSERT_TRUE(app().emit("b", 2).ok());
  // An unknown label is not an error: the call succeeds and the event goes nowhere, as both lists
  // below show.
  ASSERT_TRUE(app().emit_to("nobody", "c", 3).ok());
  backend_->run_pending();

  auto main_events = events_of(main_->evaluated_scripts().at(0));
  // The targeted event keeps its place between the two broadcasts, so both kinds share one order
  // per window.
  EXPECT_EQ(main_events,
            Json::parse(R"([{"event":"a","payload":1},{"event":"deep-link","payload":null},
                                           {"event":"b","payload":2}])"));
  auto other_events = events_of(other_->evaluated_scripts().at(0));
  EXPECT_EQ(other_events, Json::parse(R"([{"event":"a","payload":1},{"event":"b","payload":2}])"));

  // A turn with events only for "main" leaves the other page alone.
  ASSERT_TRUE(app().emit_to("main", "deep-link", nullptr).ok());
  backend_->run_pending();
  EXPECT_EQ(main_->evaluated_scripts().size(), 2u);
  EXPECT_EQ(other_->evaluated_scripts().size(), 1u);
}

TEST_F(EmitterTest, PageTextCannotLeaveTheDispatchCall) {
  // Tries to close the string, the array and the call, then the script element, and ends with
  // U+2028, a line separator. The host's emit takes it even as an event name, where the page's
  // emit command would refuse it.
  const std::string hostile = "\"]);alert(1);//</script>\xE2\x80\xA8";
  ASSERT_TRUE(app().emit(hostile, {{"line", hostile}}).ok());
  backend_->run_pending();
  auto script = main_->evaluated_scripts().at(0);
  Json events = events_of(script);
  EXPECT_EQ(events[0]["event"], hostile);
  EXPECT_EQ(events[0]["payload"]["line"], hostile);
  // Reading the text back equal is not enough: a raw "<" could still end a script element, so it
  // may appear only in escaped form.
  EXPECT_EQ(script.find('<'), std::string::npos);
}

TEST_F(EmitterTest, EmitsFromOtherThreadsArriveWholeAndInEachThreadsOrder) {
  constexpr int kThreads = 8, kEach = 1000;
  std::vector<std::thread> threads;
  App handle = app();
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([handle, t] {
      // The status is dropped here; a lost event would show in the total instead. Handle and
      // thread number are captured by value, so no thread depends on the loop variable.
      for (int i = 0; i < kEach; ++i) (void)handle.emit("e", {{"t", t}, {"i", i}});
    });
  }
  // All threads finish before the loop turns, so every event is queued by the time the scripts are
  // read.
  for (auto& t : threads) t.join();
  backend_->run_pending();

  // next[t] is the number expected next from thread t. Threads may interleave freely, but within
  // one thread a gap, a repeat or a swap breaks the comparison.
  std::vector<int> next(kThreads, 0);
  std::size_t total = 0;
  auto scripts = main_->evaluated_scripts();
  EXPECT_LE(scripts.size(), 2u * kThreads);  // batched, not one script per event
  for (const auto& script : scripts) {
    for (const auto& e : events_of(script)) {
      int t = e["payload"]["t"], i = e["payload"]["i"];
      EXPECT_EQ(i, next[t]++);
      ++total;
    }
  }
  EXPECT_EQ(total, std::size_t(kThreads * kEach));
}

TEST_F(EmitterTest, APageOfAnotherOriginGetsNoEventsNowOrLater) {
  // Covers another scheme, another host under the own scheme, and a host that merely begins with
  // "localhost": the origin has to match whole, not by prefix.
  for (const char* url : {"http://127.0.0.1:8080/", "https://kestu.example/", "kestu://evil/",
                          "kestu://localhost.evil/", "about:blank", ""}) {
    SCOPED_TRACE(url);
    other_->navigate(url);
    ASSERT_TRUE(app().emit("irc-line", {{"line", "secret"}}).ok());
    // Naming the window does not get round the origin check; the targeted event is dropped like
    // the broadcast.
    ASSERT_TRUE(app().emit_to("other", "deep-link", nullptr).ok());
    backend_->run_pending();
    EXPECT_TRUE(other_->evaluated_scripts().empty());
    // Back on its own page it hears new events only: nothing was kept.
    other_->navigate("kestu://localhost/index.html");
    ASSERT_TRUE(app().emit("irc-status", nullptr).ok());
    backend_->run_pending();
    ASSERT_EQ(other_->evaluated_scripts().size(), 1u);
    EXPECT_EQ(events_of(other_->evaluated_scripts()[0]),
              Json::parse(R"([{"event":"irc-status","payload":null}])"));
    // Brings the count back to zero, so the next address again starts from an empty record.
    other_->clear_records();
  }
  EXPECT_FALSE(main_->evaluated_scripts().empty());  // the own page went on hearing them
}

TEST_F(EmitterTest, ADestroyedWindowGetsNothingAndOthersStillDo) {
  // No hook prevents the close, so the window is gone before the event is emitted.
  ASSERT_TRUE(other_->request_close());
  ASSERT_TRUE(app().emit("a", 1).ok());
  backend_->run_pending();
  EXPECT_EQ(main_->evaluated_scripts().size(), 1u);
  EXPECT_TRUE(other_->evaluated_scripts().empty());
  EXPECT_EQ(app().window("other"), nullptr);
}

}  // namespace
}  // namespace kestu::shell::test
