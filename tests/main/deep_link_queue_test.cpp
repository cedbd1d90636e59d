/*
 * Checks the queue that holds links until the page takes them, starting with the filter alone and
 * then sending whole payloads through on_new_deep_links. A payload is read as a whole first, and
 * one bad entry discards all of it. After that each link is judged by itself: refused links,
 * repeats and links beyond the limit drop out and the others are queued. If anything was added,
 * the window is shown and one event without links is sent, so the page must fetch them with a
 * take, which empties the queue.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deep_link_fixture.h"
#include "main/deep_link_intake.h"

namespace kestu::host {
namespace {

using testing::upper_origin;
using Links = std::vector<std::string>;

struct FilterCase {
  std::string text;
  bool accepted;
};

// Folding the case lets the scheme, the host and even "/C/" match in capitals. The slash that ends
// each prefix matters: "/c" is refused where "/c/" passes, and the slash straight after the host
// refuses text that continues it, such as ":443" or ".evil.example".
TEST(DeepLinkFilter, PrefixesOnTheLowerCasedText) {
  const std::string web = public_web_origin();
  std::string http = web;
  // Replaces the five characters of "https", leaving the same host under plain http.
  http.replace(0, 5, "http");
  const FilterCase cases[] = {
      {"kestuapp://", true},
      {"kestuapp://convite/abc", true},
      {"KestuApp://convite/abc", true},
      {"kestuapp:/convite", false},
      {"kestuapp:", false},
      {"kestuapp", false},
      {"", false},
      {" kestuapp://convite", false},  // nothing is trimmed
      {"xkestuapp://convite", false},
      {web + "/c/abc", true},
      {web + "/c/", true},
      {web + "/C/abc", true},
      {upper_origin() + "/C/ABC", true},
      {web + "/c/\xc3\x89", true},
      {web + "/c", false},
      {web + "/convite/abc", false},
      {web + "/", false},
      {web, false},
      {http + "/c/abc", false},
      {web + ".evil.example/c/abc", false},
      {web + "@evil.example/c/abc", false},
      {web + ":443/c/abc", false},
      {"https://evil.example/c/abc", false},
      // Only ASCII letters fold: a dotless capital I stays as it is.
      {"\xc4\xb0kestuapp://x", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_accepted_deep_link(c.text), c.accepted) << c.text;
  }
}

TEST(DeepLinkFilter, PublicWebOriginIsHttpsWithoutTrailingSlash) {
  const auto& origin = public_web_origin();
  EXPECT_TRUE(origin.starts_with("https://"));
  EXPECT_GT(origin.size(), 8u);
  EXPECT_NE(origin.back(), '/');
}

class DeepLinkQueueTest : public testing::DeepLinkFixture {};

TEST_F(DeepLinkQueueTest, TakeOfAnEmptyQueueAnswersAnEmptyArray) {
  start_clean();
  // An empty queue is answered with an empty array, not null, so the page gets the same kind of
  // value either way.
  EXPECT_EQ(take(), shell::Json::array());
}

TEST_F(DeepLinkQueueTest, TwoTakesGiveTheLinksOnceThenNothing) {
  start_clean();
  deliver({"kestuapp://convite/a", "kestuapp://convite/b"});
  EXPECT_EQ(take(), shell::Json::array({"kestuapp://convite/a", "kestuapp://convite/b"}));
  EXPECT_EQ(take(), shell::Json::array());
  EXPECT_TRUE(queued().empty());
  // A link after a take is queued again, and announced again.
  deliver({"kestuapp://convite/a"});
  EXPECT_EQ(queued(), Links{"kestuapp://convite/a"});
  // Two events in all: the first payload's two links share one, the later link has its own, and
  // taking sends none.
  EXPECT_EQ(deep_link_events(), 2);
}

// One payload into an empty queue: what is queued, and whether the window
// came forward with one "deep-link".
struct QueueCase {
  const char* name;
  Links payload;
  Links expected;
};

std::vector<QueueCase> queue_cases() {
  const std::string web = public_web_origin();
  Links ten;
  for (int i = 0; i < 10; ++i) ten.push_back("kestuapp://convite/" + std::to_string(i));
  // Links 0 to 7 stay and 8 and 9 are dropped, since a full queue keeps what came first. The limit
  // must not exceed the ten links made above, or this range would run past their end.
  Links first_eight(ten.begin(), ten.begin() + MAX_DEEP_LINKS);
  return {
      {"ten links keep the first eight", ten, first_eight},
      {"the same link twice",
       {"kestuapp://convite/a", "kestuapp://convite/a"},
       {"kestuapp://convite/a"}},
      {"same link once written differently",
       {"kestuapp://convite/a", "KESTUAPP://convite/a"},
       {"kestuapp://convite/a"}},
      {"paths differing in case",
       {"kestuapp://convite/abc", "kestuapp://convite/ABC"},
       {"kestuapp://convite/abc", "kestuapp://convite/ABC"}},
      {"web paths differing in case",
       {web + "/c/abc", web + "/c/ABC"},
       {web + "/c/abc", web + "/c/ABC"}},
      {"capital C queued as written", {web + "/C/abc"}, {web + "/C/abc"}},
      {"queued as the parser writes it",
       {upper_origin() + "/c/x?y#z", "KestuApp://Convite/x"},
       {web + "/c/x?y#z", "kestuapp://Convite/x"}},
      {"bare scheme", {"kestuapp://"}, {"kestuapp://"}},
      {"refused among accepted",
       {web + "/c", "kestuapp://convite/a", web + "/convite/a", "http" + web.substr(5) + "/c/a"},
       {"kestuapp://convite/a"}},
      {"all refused", {web + "/c", web + "/outra", "mailto:x@example.com"}, {}},
      {"empty array", {}, {}},
  };
}

TEST_F(DeepLinkQueueTest, OnePayloadIntoAnEmptyQueue) {
  start_clean();
  for (const auto& c : queue_cases()) {
    SCOPED_TRACE(c.name);
    (void)take_deep_links(*app().state<DeepLinks>());
    // The rows share one running host, so the queue, the recorded events and the visible window
    // are all reset before each delivery.
    main_->clear_records();
    hide();
    deliver(c.payload);
    EXPECT_EQ(queued(), c.expected);
    // The queue was empty before, so a non-empty expectation means that something was added, which
    // is the condition for both showing the window and sending the event.
    const bool appended = !c.expected.empty();
    EXPECT_EQ(visible(), appended);
    EXPECT_EQ(deep_link_events(), appended ? 1 : 0);
  }
}

TEST_F(DeepLinkQueueTest, ALinkAlreadyQueuedIsNotQueuedAgainNorAnnounced) {
  start_clean();
  deliver({"kestuapp://convite/a"});
  hide();
  deliver({"kestuapp://convite/a"});
  EXPECT_EQ(queued(), Links{"kestuapp://convite/a"});
  EXPECT_FALSE(visible());
  // Counts both deliveries: the first sent the event, and the repeat added nothing to announce.
  EXPECT_EQ(deep_link_events(), 1);
}

TEST_F(DeepLinkQueueTest, AFullQueueDropsNewLinksUntilTaken) {
  start_clean();
  const Links eight = testing::full_queue_links();
  deliver(eight);
  hide();
  deliver({"kestuapp://convite/new"});
  EXPECT_EQ(queued(), eight);
  EXPECT_FALSE(visible());
  EXPECT_EQ(deep_link_events(), 1);

  EXPECT_EQ(take(), shell::Json(eight));
  // The link has to be delivered again, because one dropped by a full queue is not remembered and
  // does not move in when room appears.
  deliver({"kestuapp://convite/new"});
  EXPECT_EQ(queued(), Links{"kestuapp://convite/new"});
}

// Only a single JSON array of strings that all parse as absolute URLs is accepted, with nothing
// but white space around it. Many rows put a good link before the bad part, so code that queued
// links while still reading would be caught.
TEST_F(DeepLinkQueueTest, AnUnreadablePayloadIsIgnoredWhole) {
  start_clean();
  // The last row states its length because its 24 characters are followed by a zero byte, which
  // would be lost from a plain C string.
  const std::string payloads[] = {
      "",
      " ",
      "not json",
      "null",
      "{}",
      R"("kestuapp://convite/a")",
      R"({"links":["kestuapp://convite/a"]})",
      R"([["kestuapp://convite/a"]])",
      R"(["kestuapp://convite/a", 2])",
      R"(["kestuapp://convite/a", null])",
      R"(["kestuapp://convite/a", "not a url"])",
      R"(["kestuapp://convite/a", "/c/relative"])",
      R"(["kestuapp://convite/a", "kestuapp://a b"])",
      R"(["kestuapp://convite/a"] x)",
      R"(["kestuapp://convite/a"][])",
      R"(["kestuapp://convite/a"],)",
      R"(["kestuapp://convite/a",])",
      R"(["kestuapp://convite/a" "kestuapp://convite/b"])",
      R"(["kestuapp://convite/a")",
      R"(/* c */ ["kestuapp://convite/a"])",
      "[\"kestuapp://convite/\xff\"]",  // not UTF-8
      std::string("[\"kestuapp://convite/a\"]\0", 25),
  };
  for (const auto& payload : payloads) {
    SCOPED_TRACE(payload);
    hide();
    on_new_deep_links(app(), payload);
    EXPECT_TRUE(queued().empty());
    EXPECT_FALSE(visible());
    EXPECT_EQ(deep_link_events(), 0);
  }
}

TEST_F(DeepLinkQueueTest, WhiteSpaceAroundAndBetweenThePartsIsAllowed) {
  start_clean();
  hide();
  // Passed as raw text, since deliver() writes its JSON without any white space.
  on_new_deep_links(app(), " \n\t[ \"kestuapp://convite/a\" ,\r\n\"kestuapp://convite/b\"\t] \n");
  EXPECT_EQ(queued(), (Links{"kestuapp://convite/a", "kestuapp://convite/b"}));
  EXPECT_TRUE(visible());
  EXPECT_EQ(deep_link_events(), 1);
}

// Goes through the event name instead of calling the handler, so it also checks the registration
// made at start-up. The queue is read without turning the loop, so the handler must have run by
// the time trigger returns.
TEST_F(DeepLinkQueueTest, TheEventReachesOnlyTheNewUrlHandler) {
  start_clean();
  app().trigger("deep-link://other", R"(["kestuapp://convite/a"])");
  EXPECT_TRUE(queued().empty());
  app().trigger("deep-link://new-url", R"(["kestuapp://convite/a"])");
  EXPECT_EQ(queued(), Links{"kestuapp://convite/a"});
}

TEST_F(DeepLinkQueueTest, LinksStayQueuedWithoutTheWindow) {
  start_clean();
  // With the flag on, the close request would only hide the window; it has to be off for the
  // window to be destroyed.
  CLOSE_TO_TRAY.store(false);
  ASSERT_TRUE(main_->request_close());
  // There is no window left to show or page to notify, and the link must still be queued.
  deliver({"kestuapp://convite/a"});
  EXPECT_EQ(queued(), Links{"kestuapp://convite/a"});
}

}  // namespace
}  // namespace kestu::host
