// The IRC commands through the real command path (bridge message, dispatcher,
// async runtime, connect worker, connection thread, events to the page)
// against ngircd in network namespaces the test makes. Needs root.
#include <gtest/gtest.h>

#include <future>
#include <string>

#include "irc_fixture.h"
#include "shell/async_runtime.h"
#include "test_network.h"

namespace kestu::host {
namespace {

using irc::testing::TestNetwork;
using shell::Json;

constexpr int kPlain = 6667;

// The program opens its connections from the async runtime's threads, which
// share the namespaces of the thread that started the runtime: start it inside
// the client side, as if the whole program ran there.
std::string put_runtime_in_client_network() {
  TestNetwork::run_in_client([] { shell::AsyncRuntime::instance(); });
  std::promise<bool> inside;
  shell::AsyncRuntime::instance().spawn([&inside] {
    const bool worker = TestNetwork::in_client();
    const bool pool =
        shell::AsyncRuntime::instance().run_blocking([] { return TestNetwork::in_client(); });
    inside.set_value(worker && pool);
  });
  if (!inside.get_future().get()) {
    return "the async runtime was started outside the test network (run this test alone)";
  }
  return {};
}

class IrcNetworkTest : public testing::IrcFixture {
 protected:
  static void SetUpTestSuite() {
    skip_reason_ = new std::string(TestNetwork::set_up());
    if (skip_reason_->empty()) *skip_reason_ = put_runtime_in_client_network();
  }
  static void TearDownTestSuite() {
    TestNetwork::tear_down();
    delete skip_reason_;
  }
  void SetUp() override {
    if (!skip_reason_->empty()) GTEST_SKIP() << *skip_reason_;
    IrcFixture::SetUp();
  }

  static Json connect_args(const std::string& id, const std::string& host) {
    return {{"id", id},
            {"host", host},
            {"port", kPlain},
            {"tls", false},
            {"allowed", Json::array({{{"host", "irc.test"}, {"port", kPlain}, {"tls", false}}})}};
  }
  void expect_null(const shell::test::PageAnswer& answer, const std::string& what) {
    EXPECT_TRUE(answer.ok) << what << ": " << answer.value;
    EXPECT_EQ(answer.value, nullptr) << what;
  }
  void send(const std::string& id, const std::string& line) {
    expect_null(ask("irc_send", Json{{"id", id}, {"line", line}}), line);
  }

  static std::string* skip_reason_;
};
std::string* IrcNetworkTest::skip_reason_ = nullptr;

TEST_F(IrcNetworkTest, RegisterReceiveTheWelcomeAndClose) {
  start();
  // The name is normalised before the allowlist and the worker see it.
  expect_null(ask("irc_connect", connect_args("net.1", " IRC.Test. ")), "irc_connect");
  ASSERT_TRUE(wait_for_status("net.1", "conectado"));
  EXPECT_EQ(statuses(page_events(), "net.1").at(0),
            (Json{{"id", "net.1"}, {"status", "conectado"}}));

  send("net.1", "NICK kestu1");
  send("net.1", "USER kestu1 0 * :Kestu test");
  ASSERT_TRUE(wait_for_line("net.1", " 001 kestu1 "));
  for (const auto& event : page_events()) {
    if (event.value("event", "") == "irc-line") {
      EXPECT_EQ(event.at("payload").size(), 2u) << event;
    }
  }

  send("net.1", "QUIT :bye");
  expect_null(ask("irc_close", Json{{"id", "net.1"}}), "irc_close");
  ASSERT_TRUE(wait_for_status("net.1", "fechado"));
  EXPECT_EQ(statuses(page_events(), "net.1").back(),
            (Json{{"id", "net.1"}, {"status", "fechado"}}));
  EXPECT_FALSE(irc().contains("net.1"));
}

TEST_F(IrcNetworkTest, NineConcurrentConnectsRecordEight) {
  start();
  for (int i = 0; i < 9; ++i)
    post("irc_connect", connect_args("net." + std::to_string(i), "irc.test"));
  ASSERT_TRUE(main_->wait_for_answers(9, testing::kDeadline));
  int resolved = 0;
  for (const auto& answer : main_->answers()) {
    if (answer.ok) {
      EXPECT_EQ(answer.value, nullptr);
      ++resolved;
    } else {
      EXPECT_EQ(answer.value, "limite de conexões atingido");
    }
  }
  EXPECT_EQ(resolved, 8);
  EXPECT_EQ(irc().size(), 8u);

  std::vector<std::string> open, refused;
  for (int i = 0; i < 9; ++i) {
    const std::string id = "net." + std::to_string(i);
    (irc().contains(id) ? open : refused).push_back(id);
  }
  ASSERT_EQ(refused.size(), 1u);
  for (const auto& id : open) ASSERT_TRUE(wait_for_status(id, "conectado")) << id;

  // Once one has ended, the refused id gets its turn.
  expect_null(ask("irc_close", Json{{"id", open[0]}}), "irc_close");
  ASSERT_TRUE(wait_for_status(open[0], "fechado"));
  expect_null(ask("irc_connect", connect_args(refused[0], "irc.test")), "irc_connect again");
  EXPECT_EQ(irc().size(), 8u);

  open.erase(open.begin());
  open.push_back(refused[0]);
  for (const auto& id : open) expect_null(ask("irc_close", Json{{"id", id}}), "irc_close " + id);
  for (const auto& id : open) {
    ASSERT_TRUE(wait_for_status(id, "fechado")) << id;
    EXPECT_EQ(statuses(page_events(), id).back(), (Json{{"id", id}, {"status", "fechado"}}));
  }
  EXPECT_EQ(irc().size(), 0u);
}

}  // namespace
}  // namespace kestu::host
