/*
 * Feeds links to the host by its two ways in, the start-up arguments and the arguments a second
 * launch hands to the running copy, and compares what comes out. Each test first starts the host
 * through the fixture, then reads the queue, the window's visibility and the number of deep-link
 * events. A second launch always brings the window back, whatever its arguments hold, while at
 * start-up a link leaves a hidden start hidden. A link the filter refuses, or a full queue,
 * changes neither the queue nor the event count.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deep_link_fixture.h"
#include "main/deep_link_intake.h"
#include "main/main_window.h"
#include "shell/facilities/deep_link/deep_link.h"

namespace kestu::host {
namespace {

using Links = std::vector<std::string>;

class DeepLinkLaunchTest : public testing::DeepLinkFixture {
 protected:
  shell::deep_link::DeepLinkFacility& facility() {
    auto* found = dynamic_cast<shell::deep_link::DeepLinkFacility*>(
        app().facility(shell::deep_link::kFacilityName));
    EXPECT_NE(found, nullptr);
    return *found;
  }

  void second_launch(std::vector<std::string> args) {
    auto handle = app();
    on_second_instance(handle, std::move(args), "/home");
  }
};

TEST_F(DeepLinkLaunchTest, SecondLaunchWithOneAcceptedLinkQueuesItAndAnnounces) {
  start_clean();
  // Hidden first, so that visible() below can only be the second launch's doing.
  hide();
  second_launch({"/usr/bin/kestu", "kestuapp://convite/abc"});
  EXPECT_EQ(queued(), Links{"kestuapp://convite/abc"});
  EXPECT_TRUE(visible());
  EXPECT_EQ(deep_link_events(), 1);
  EXPECT_EQ(take(), shell::Json::array({"kestuapp://convite/abc"}));
}

TEST_F(DeepLinkLaunchTest, SecondLaunchWithoutLinksOnlyBringsTheWindowBack) {
  start_clean();
  // No further argument, a flag alone, and a URL of another scheme: none counts as a link, and
  // none may send an event.
  for (const auto& args : std::vector<Links>{{"/usr/bin/kestu"},
                                             {"/usr/bin/kestu", "--oculto"},
                                             {"/usr/bin/kestu", "https://example.com/c/abc"}}) {
    hide();
    second_launch(args);
    EXPECT_TRUE(visible());
  }
  EXPECT_TRUE(queued().empty());
  EXPECT_EQ(deep_link_events(), 0);
}

TEST_F(DeepLinkLaunchTest, SecondLaunchWithAFullQueueStillBringsTheWindowBack) {
  start_clean();
  const Links eight = testing::full_queue_links();
  deliver(eight);
  hide();
  second_launch({"/usr/bin/kestu", "kestuapp://convite/new"});
  // The queue keeps the eight it had: the ninth link neither pushes out the oldest nor is
  // appended. The single event below covers deliver() and the second launch together.
  EXPECT_EQ(queued(), eight);
  EXPECT_TRUE(visible());
  EXPECT_EQ(deep_link_events(), 1);
}

TEST_F(DeepLinkLaunchTest, ALaunchArgumentThatIsNoURLDoesNotSpoilItsOtherLinks) {
  start_clean();
  std::vector<std::string> payloads;
  app().listen(std::string(shell::deep_link::kNewUrlEvent),
               [&](const std::string& payload) { payloads.push_back(payload); });
  second_launch({"/usr/bin/kestu", "kestuapp://a b", "kestuapp://convite/abc"});
  // One event for the whole launch, not one per argument; its payload lists just the link that
  // parsed.
  ASSERT_EQ(payloads.size(), 1u);
  EXPECT_EQ(shell::Json::parse(payloads[0]), shell::Json::array({"kestuapp://convite/abc"}));
  EXPECT_EQ(queued(), Links{"kestuapp://convite/abc"});
}

// A launch's arguments are bytes. The hand-over once threw writing them as
// JSON, which ended the running copy; they are queued as the start-up path
// queues them: as the URL parser writes them, each byte that is not UTF-8
// read as U+FFFD and percent-encoded.
constexpr const char* kNotUtf8Link = "kestuapp://convite/\xff\xfe";
// Two bad bytes, 0xFF and 0xFE, give two U+FFFD, each EF BF BD in UTF-8, hence six escapes.
constexpr const char* kNotUtf8Queued = "kestuapp://convite/%EF%BF%BD%EF%BF%BD";

TEST_F(DeepLinkLaunchTest, SecondLaunchLinkThatIsNotUtf8IsQueuedAsTheStartUpPathQueuesIt) {
  start_clean({"/usr/bin/kestu", kNotUtf8Link});
  EXPECT_EQ(take(), shell::Json::array({kNotUtf8Queued}));
  hide();
  // The last argument is no link but ends in a lone UTF-8 lead byte, so the hand-over must also
  // survive bad bytes outside links.
  second_launch({"/usr/bin/kestu", kNotUtf8Link, "--x=\xc3"});
  EXPECT_EQ(queued(), Links{kNotUtf8Queued});
  EXPECT_TRUE(visible());
  EXPECT_EQ(deep_link_events(), 1);
}

TEST_F(DeepLinkLaunchTest, StartUpLinkIsQueuedAndTheWindowStillStartsHidden) {
  start({"/usr/bin/kestu", "kestuapp://convite/abc", "--oculto"});
  EXPECT_EQ(queued(), Links{"kestuapp://convite/abc"});
  EXPECT_FALSE(visible());
  EXPECT_EQ(deep_link_events(), 1);
  EXPECT_EQ(take(), shell::Json::array({"kestuapp://convite/abc"}));
}

TEST_F(DeepLinkLaunchTest, StartUpLinksAreQueuedAsParsedInTheirOrder) {
  start({"/usr/bin/kestu", "KestuApp://convite/b", "kestuapp://convite/a", "kestuapp://a b"});
  // The facility keeps the text as typed, while href() and the queue have the scheme in lower
  // case. The third argument, with a space in its host, appears in neither.
  EXPECT_EQ(facility().current_links(), (Links{"KestuApp://convite/b", "kestuapp://convite/a"}));
  auto urls = facility().current_urls();
  ASSERT_EQ(urls.size(), 2u);
  EXPECT_EQ(urls[0].href(), "kestuapp://convite/b");
  EXPECT_EQ(queued(), (Links{"kestuapp://convite/b", "kestuapp://convite/a"}));
  EXPECT_TRUE(visible());
}

TEST_F(DeepLinkLaunchTest, RefusedStartUpLinkQueuesNothingAndSendsNothing) {
  // Of the app's scheme, so the facility keeps it, but not a form the filter accepts.
  start({"/usr/bin/kestu", "kestuapp:convite/abc", "--oculto"});
  EXPECT_EQ(facility().current_links(), Links{"kestuapp:convite/abc"});
  EXPECT_TRUE(queued().empty());
  EXPECT_FALSE(visible());
  EXPECT_EQ(deep_link_events(), 0);
}

}  // namespace
}  // namespace kestu::host
