// The IRC commands through the real command path (bridge message, dispatcher,
// async runtime, connect worker, connection thread, events to the page)
// against ngircd in network namespaces the test makes. Needs root.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <future>
#include <sstream>
#include <string>

#include "irc_fixture.h"
#include "main/platform.h"
#include "shell/async_runtime.h"
#include "silent_peer.h"
#include "test_network.h"
#include "thread_quota.h"

namespace kestu::host {
namespace {

using irc::testing::SilentPeer;
using irc::testing::TestNetwork;
using kestu::testing::ThreadQuota;
using shell::Json;

constexpr int kPlain = 6667;
constexpr int kSilent = 6670;  // a SilentPeer's
// The runtime of a machine with two processors, whatever this one has.
constexpr unsigned kWorkers = 2;
// Well before a connect to a silent peer gives up (15 s): an answer that
// comes within it did not wait for one.
constexpr auto kBeforeConnectTimeOut = std::chrono::seconds(5);

constexpr const char* kThreadRefused =
    "não foi possível criar uma thread: Resource temporarily unavailable";

// The program opens its connections from the async runtime's threads, which
// share the namespaces of the thread that started the runtime: start it inside
// the client side, as if the whole program ran there.
std::string put_runtime_in_client_network() {
  TestNetwork::run_in_client([] { shell::AsyncRuntime::start(kWorkers); });
  if (shell::AsyncRuntime::instance().workers() != kWorkers) {
    return "the async runtime was started before this suite (run this test alone)";
  }
  std::promise<bool> inside;
  auto spawned = shell::AsyncRuntime::instance().spawn([&inside] {
    const bool worker = TestNetwork::in_client();
    bool pool = false;
    (void)shell::AsyncRuntime::instance().run_blocking([&] { pool = TestNetwork::in_client(); });
    inside.set_value(worker && pool);
  });
  if (!spawned) return spawned.error();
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
    ++tests_started_;
    if (!skip_reason_->empty()) GTEST_SKIP() << *skip_reason_;
    IrcFixture::SetUp();
  }

  static Json connect_args(const std::string& id, const std::string& host, int port = kPlain) {
    return {{"id", id},
            {"host", host},
            {"port", port},
            {"tls", false},
            {"allowed", Json::array({{{"host", "irc.test"}, {"port", port}, {"tls", false}}})}};
  }
  static Json silent_args(const std::string& id) { return connect_args(id, "irc.test", kSilent); }

  // Polls pred until it holds; false once deadline has passed.
  template <class Pred>
  static bool eventually(Pred pred, std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!pred()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  // How many answers so far have exactly this value.
  std::size_t answers_of(const Json& value) const {
    std::size_t n = 0;
    for (const auto& answer : main_->answers()) n += answer.value == value;
    return n;
  }
  void expect_null(const shell::test::PageAnswer& answer, const std::string& what) {
    EXPECT_TRUE(answer.ok) << what << ": " << answer.value;
    EXPECT_EQ(answer.value, nullptr) << what;
  }
  void send(const std::string& id, const std::string& line) {
    expect_null(ask("irc_send", Json{{"id", id}, {"line", line}}), line);
  }

  static std::string* skip_reason_;
  static int tests_started_;
};
std::string* IrcNetworkTest::skip_reason_ = nullptr;
int IrcNetworkTest::tests_started_ = 0;

// The client side's table of TCP sockets, opened once there and read from
// any thread afterwards, also while the test refuses every new thread.
class ClientSockets {
 public:
  ClientSockets() {
    TestNetwork::run_in_client([this] { fd_ = ::open("/proc/thread-self/net/tcp", O_RDONLY | O_CLOEXEC); });
  }
  ~ClientSockets() {
    if (fd_ >= 0) ::close(fd_);
  }
  // Connects still waiting for an answer from port (the kernel's SYN_SENT).
  int waiting_on(int port) const {
    std::string table;
    char buffer[4096];
    ssize_t n;
    for (off_t at = 0; (n = ::pread(fd_, buffer, sizeof buffer, at)) > 0; at += n) table.append(buffer, n);
    char remote_port[8];
    std::snprintf(remote_port, sizeof remote_port, ":%04X", port);
    std::istringstream lines(table);
    std::string line;
    std::getline(lines, line);  // the heading
    int waiting = 0;
    while (std::getline(lines, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state;
      fields >> slot >> local >> remote >> state;
      waiting += remote.ends_with(remote_port) && state == "02";
    }
    return waiting;
  }

 private:
  int fd_ = -1;
};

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

namespace kestu::host {
namespace {

// Connects that wait on servers which never answer hold none of the runtime's
// two workers: the ninth request's rejection and the answers of unrelated
// commands come while all eight still wait.
TEST_F(IrcNetworkTest, EightSilentConnectsHoldUpNoOtherRequest) {
  SilentPeer silent(kSilent);
  ASSERT_TRUE(silent.ready());
  start();
  for (int i = 0; i < 8; ++i) post("irc_connect", silent_args("slow." + std::to_string(i)));
  ASSERT_TRUE(eventually([&] { return irc().size() == 8; }, kBeforeConnectTimeOut))
      << irc().size() << " of the eight connects recorded";

  post("irc_connect", silent_args("slow.8"));
  post("irc_connect", silent_args("id ruim"));  // refused at once for its id
  post("app_platform", Json::object());
  ASSERT_TRUE(main_->wait_for_answers(3, kBeforeConnectTimeOut));
  EXPECT_EQ(answers_of("limite de conexões atingido"), 1u);
  EXPECT_EQ(answers_of("id inválido"), 1u);
  EXPECT_EQ(answers_of(kPlatformText), 1u);
  EXPECT_EQ(irc().size(), 8u);  // the eight were still waiting

  // Then each of the eight gives up on its own and frees its id.
  ASSERT_TRUE(main_->wait_for_answers(11, testing::kDeadline));
  EXPECT_EQ(answers_of("não foi possível conectar"), 8u);
  EXPECT_EQ(irc().size(), 0u);
}

// The system refuses new threads (the thread-quota shim) where a request
// needs one. What threads the runtime holds idle depends on what ran before
// in the process, so each of these tests needs a process of its own, as ctest
// gives it; the runtime then has its two workers and one idle pool thread.
class IrcRefusedThreadsTest : public IrcNetworkTest {
 protected:
  void SetUp() override {
    IrcNetworkTest::SetUp();
    if (IsSkipped()) return;
    if (!kestu::testing::thread_quota_present()) GTEST_SKIP() << "the thread-quota shim is not preloaded";
    if (tests_started_ != 1) GTEST_SKIP() << "needs a process of its own";
    ASSERT_TRUE(silent_.ready());
    start();
  }

  // A connect to the silent peer that is under way and waits, while no new
  // thread may start: the worker it holds gets no stand-in.
  void hold_a_worker(const std::string& id, long quota, int waiting) {
    ThreadQuota limit(quota);
    post("irc_connect", silent_args(id));
    ASSERT_TRUE(eventually([&] { return sockets_.waiting_on(kSilent) == waiting; },
                           kBeforeConnectTimeOut));
  }
  void expect_refused(const shell::test::PageAnswer& answer, const std::string& id) {
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, kThreadRefused);
    EXPECT_FALSE(irc().contains(id));
  }
  // Threads start again; the connects that were held end as they would have.
  void expect_held_connects_end(std::size_t answers, std::size_t held) {
    ASSERT_TRUE(main_->wait_for_answers(answers, testing::kDeadline));
    EXPECT_EQ(answers_of("não foi possível conectar"), held);
    EXPECT_EQ(irc().size(), 0u);
  }
  void expect_connect_and_close(const std::string& id) {
    expect_null(ask("irc_connect", connect_args(id, "irc.test")), "irc_connect " + id);
    expect_null(ask("irc_close", Json{{"id", id}}), "irc_close");
    ASSERT_TRUE(wait_for_status(id, "fechado"));
  }

  SilentPeer silent_{kSilent};
  const ClientSockets sockets_;
};

// The connection's own thread after "conectado": the connection ends at once
// with "fechado" and the reason. The blocking pool's thread for a connect:
// the call is refused. Each time the id is free again.
TEST_F(IrcRefusedThreadsTest, ConnectionOrPoolThreadRefused) {
  {
    ThreadQuota quota(1);  // for the stand-in worker (or the pool), none for the connection
    expect_null(ask("irc_connect", connect_args("net.t", "irc.test")), "irc_connect");
  }
  ASSERT_TRUE(wait_for_status("net.t", "fechado"));
  EXPECT_EQ(statuses(page_events(), "net.t"),
            (std::vector<Json>{{{"id", "net.t"}, {"status", "conectado"}},
                               {{"id", "net.t"}, {"status", "fechado"}, {"erro", kThreadRefused}}}));
  EXPECT_FALSE(irc().contains("net.t"));

  hold_a_worker("slow.a", 0, 1);  // takes the one idle pool thread
  {
    ThreadQuota none(0);
    expect_refused(ask("irc_connect", silent_args("slow.b")), "slow.b");
  }
  expect_held_connects_end(3, 1);
  expect_connect_and_close("slow.b");
  expect_connect_and_close("net.t");
}

// Both workers wait on silent connects without stand-ins: the next call finds
// no worker, none can start, and it is refused at once instead of waiting.
TEST_F(IrcRefusedThreadsTest, NoWorkerLeft) {
  hold_a_worker("slow.a", 0, 1);  // the idle pool thread takes it
  hold_a_worker("slow.c", 1, 2);  // a new pool thread, no stand-in
  {
    ThreadQuota none(0);
    expect_refused(ask("irc_connect", silent_args("slow.d")), "slow.d");
  }
  expect_held_connects_end(3, 2);
  expect_connect_and_close("slow.d");
}

}  // namespace
}  // namespace kestu::host
