// End to end through irc_connect, irc_send and irc_close against real peers in
// network namespaces made by the test: ngircd (plain and TLS) and peers of the
// test's own that record or reset.
#include <gtest/gtest.h>

#include <thread>

#include "fake_host.h"
#include "irc/connect.h"
#include "irc/connect_worker.h"
#include "irc/send.h"
#include "test_network.h"

namespace kestu::irc {
namespace {

using testing::FakeHost;
using testing::TestNetwork;
using testing::TestPeer;

constexpr std::uint16_t kPlain = 6667, kTls = 6697, kRecordPort = 7000, kResetPort = 7001,
                        kClosedPort = 7002;

// The test network is made once for the suite, and an empty skip_reason_ means it is ready.
// Otherwise SetUp skips each test with the reason. Each test gets its own FakeHost, so events and
// connection ids do not carry over.
class IrcNetwork : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { skip_reason_ = new std::string(TestNetwork::set_up()); }
  static void TearDownTestSuite() {
    TestNetwork::tear_down();
    delete skip_reason_;
  }
  void SetUp() override {
    if (!skip_reason_->empty()) GTEST_SKIP() << *skip_reason_;
  }

  Status connect(const std::string& id, const std::string& host, std::uint16_t port, bool tls,
                 const std::string& anchors_pem = TestNetwork::ca_pem()) {
    // Hosts that are meant to fail, such as other.test and mixed.test, are listed too. Their
    // refusal then has to come from a later step and not from the allowlist.
    const std::vector<Permitido> allowed = {
        {"irc.test", kPlain, false},     {"irc.test", kTls, true},
        {"192.0.2.2", kTls, true},       {"other.test", kTls, true},
        {"mixed.test", kPlain, false},   {"irc.test", kRecordPort, false},
        {"irc.test", kResetPort, false}, {"irc.test", kClosedPort, false}};
    return irc_connect_with_anchors(host_, id, host, port, tls, allowed,
                                    TrustAnchors::from_pem(anchors_pem));
  }
  void send(const std::string& id, const std::string& line) {
    // A failed ASSERT in a helper ends just the helper; the calling test carries on with the
    // failure recorded.
    ASSERT_TRUE(irc_send(host_->registry(), id, line).ok()) << line;
  }
  void register_nick(const std::string& id, const std::string& nick) {
    send(id, "NICK " + nick);
    send(id, "USER " + nick + " 0 * :Kestu test");
  }
  // Asks the server to close, closes, and expects an ordinary end.
  void quit_and_expect_closed(const std::string& id) {
    // QUIT is queued before the close, so it can still be written. The last status must then carry
    // id and status alone, without an "erro" field.
    send(id, "QUIT :bye");
    ASSERT_TRUE(irc_close(host_->registry(), id).ok());
    ASSERT_TRUE(host_->wait_for_status(id, "fechado"));
    EXPECT_EQ(host_->statuses(id).back(), (nlohmann::json{{"id", id}, {"status", "fechado"}}));
  }

  static std::string* skip_reason_;
  std::shared_ptr<FakeHost> host_ = std::make_shared<FakeHost>();
};
std::string* IrcNetwork::skip_reason_ = nullptr;

TEST_F(IrcNetwork, PlainRegisterJoinAndClose) {
  // The worker is given the normalised host.
  ASSERT_TRUE(connect("net.1", "  IRC.Test. ", kPlain, false).ok());
  // Read without waiting, so "conectado" must already have been emitted when irc_connect returns.
  EXPECT_EQ(host_->statuses("net.1").at(0),
            (nlohmann::json{{"id", "net.1"}, {"status", "conectado"}}));
  register_nick("net.1", "kestu1");
  // Numeric 001 is the server's welcome, which shows that NICK and USER were accepted; JOIN is
  // sent after it.
  ASSERT_TRUE(host_->wait_for_line("net.1", " 001 kestu1 "));
  send("net.1", "JOIN #kestu");
  ASSERT_TRUE(host_->wait_for_line("net.1", "JOIN :#kestu"));
  for (const auto& e : host_->events()) {
    if (e.name == "irc-line") {
      EXPECT_EQ(e.payload.size(), 2u) << e.payload.dump();
    }
  }
  quit_and_expect_closed("net.1");
  // Also read without waiting: the entry has to leave the registry before "fechado" is emitted, or
  // taking the id again below could fail.
  EXPECT_FALSE(host_->registry().contains("net.1"));
  // Right after "fechado" the id can be taken again.
  ASSERT_TRUE(connect("net.1", "irc.test", kPlain, false).ok());
  ASSERT_TRUE(irc_close(host_->registry(), "net.1").ok());
  // Both sessions use the same id, so wait_for_status would be satisfied by the first "fechado".
  // Counting to two waits for the second session's end.
  ASSERT_TRUE(host_->wait_for([](const auto& events) {
    int closed = 0;
    for (const auto& e : events) closed += e.payload.value("status", "") == "fechado";
    return closed == 2;
  }));
}

TEST_F(IrcNetwork, TlsByNameAndByAddress) {
  ASSERT_TRUE(connect("tls", "irc.test", kTls, true).ok());
  register_nick("tls", "kestu2");
  ASSERT_TRUE(host_->wait_for_line("tls", " 001 kestu2 "));
  quit_and_expect_closed("tls");

  // An IP literal is checked against the certificate's address.
  ASSERT_TRUE(connect("tls.ip", "192.0.2.2", kTls, true).ok());
  register_nick("tls.ip", "kestu3");
  ASSERT_TRUE(host_->wait_for_line("tls.ip", " 001 kestu3 "));
  quit_and_expect_closed("tls.ip");
}

// The three attempts are a certificate for another name, a foreign authority passed as anchor, and
// irc_connect with its built-in roots. They share one error text, and a failed handshake must
// leave neither a registry entry nor a status event.
TEST_F(IrcNetwork, TlsRefusesWrongNameAndUnknownAuthority) {
  const std::string failed = "falha no TLS (certificado ou conexão)";
  Status s = connect("tls", "other.test", kTls, true);  // certificate is for irc.test
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error(), failed);
  s = connect("tls", "irc.test", kTls, true, TestNetwork::other_ca_pem());
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error(), failed);
  // The built-in public roots do not know the test authority either.
  s = irc_connect(host_, "tls", "irc.test", kTls, true, {{"irc.test", kTls, true}});
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error(), failed);
  EXPECT_EQ(host_->registry().size(), 0u);
  EXPECT_TRUE(host_->events().empty());
}

TEST_F(IrcNetwork, NameWithAPrivateAddressIsBlocked) {
  // The name is listed and is neither localhost nor a literal, so the block has to come from the
  // addresses it resolves to.
  const Status s = connect("mixed", "mixed.test", kPlain, false);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error(), "host bloqueado");
  EXPECT_EQ(host_->registry().size(), 0u);
}

// Calls irc_open_stream directly, without irc_connect's checks in front, to see what the worker
// itself does with each host text.
TEST_F(IrcNetwork, WorkerResolvesEverythingButStrictLiterals) {
  struct Case {
    const char* host;
    const char* text;
  } cases[] = {
      {"[192.0.2.2]", "não foi possível resolver o host"},  // brackets reach the resolver
      {"127.1", "host bloqueado"},                          // a short form resolves to loopback
      {"no-such-name.test", "não foi possível resolver o host"},
  };
  for (const auto& c : cases) {
    std::string error;
    // error is captured by reference and read right after this call, so the job has to be finished
    // when run_in_client returns.
    TestNetwork::run_in_client([&] {
      auto r =
          irc_open_stream(c.host, kPlain, false, TrustAnchors::from_pem(TestNetwork::ca_pem()));
      error = r.ok() ? "connected" : r.error();
    });
    EXPECT_EQ(error, c.text) << c.host;
  }
}

TEST_F(IrcNetwork, ResetByPeerIsConnectionLost) {
  TestPeer peer(TestPeer::Mode::Reset, kResetPort);
  ASSERT_TRUE(peer.listening());
  const Status s = connect("reset", "irc.test", kResetPort, false);
  ASSERT_TRUE(s.ok()) << s.error();
  send("reset", "NICK kestu5");
  ASSERT_TRUE(host_->wait_for_status("reset", "fechado"));
  // A connection that breaks ends with the same status as an ordinary close; the "erro" field is
  // what tells the two apart.
  EXPECT_EQ(host_->statuses("reset").back(),
            (nlohmann::json{{"id", "reset"}, {"status", "fechado"}, {"erro", "conexão perdida"}}));
}

TEST_F(IrcNetwork, RefusedConnectFreesTheIdAtOnce) {
  // The second round must fail to connect again. If the first had left its entry behind, the
  // answer would be "conexão já existe".
  for (int i = 0; i < 2; ++i) {
    const Status s = connect("gone", "irc.test", kClosedPort, false);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error(), "não foi possível conectar");
  }
}

// Holds a connection at the gate and uses it while pending. The first line and the close are
// queued in that order, so the line sent after the close is accepted by irc_send but never reaches
// the peer.
TEST_F(IrcNetwork, QueuedWhilePendingLineThenCloseThenLine) {
  TestPeer peer(TestPeer::Mode::Record, kRecordPort);
  ASSERT_TRUE(peer.listening());
  host_->close_gate();
  Status result = fail("not run");
  // connect blocks while the gate is closed, so it runs on its own thread. result belongs to that
  // thread until the join below.
  std::thread command([&] { result = connect("rec", "irc.test", kRecordPort, false); });
  // Once the job is at the gate the id is recorded; sending before that could find no connection.
  ASSERT_TRUE(host_->wait_for_jobs(1));
  send("rec", "PRIVMSG #a :first");
  ASSERT_TRUE(irc_close(host_->registry(), "rec").ok());
  send("rec", "PRIVMSG #a :after close");
  // Still pending, still taken.
  EXPECT_EQ(connect("rec", "irc.test", kRecordPort, false).error(), "conexão já existe");
  host_->open_gate();
  command.join();
  ASSERT_TRUE(result.ok()) << result.error();
  ASSERT_TRUE(host_->wait_for_status("rec", "fechado"));
  EXPECT_EQ(host_->statuses("rec").back().count("erro"), 0u);
  // "fechado" reports the client's side, and the peer may still be reading. Its end is polled for
  // up to five seconds before the bytes are compared.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!peer.saw_end() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(peer.received(), "PRIVMSG #a :first\r\n");
}

TEST_F(IrcNetwork, EightAtMostThenTheNextOneFits) {
  host_->close_gate();
  constexpr int kRequests = 20;
  // Sized up front, so each thread writes its own element and the vector never moves. The "not
  // run" text keeps an unfinished request from being counted as a success or as a limit refusal.
  std::vector<Status> results(kRequests, fail("not run"));
  std::vector<std::thread> commands;
  for (int i = 0; i < kRequests; ++i) {
    commands.emplace_back(
        [&, i] { results[i] = connect("c" + std::to_string(i), "irc.test", kPlain, false); });
  }
  // The refused ones answer at once; the eight recorded wait at the gate.
  ASSERT_TRUE(host_->wait_for_jobs(8));
  EXPECT_EQ(host_->registry().size(), 8u);
  std::vector<std::string> pending;
  for (int i = 0; i < kRequests; ++i) {
    // Which eight of the twenty got in depends on thread timing, so the registry is asked for
    // them.
    if (host_->registry().contains("c" + std::to_string(i)))
      pending.push_back("c" + std::to_string(i));
  }
  ASSERT_EQ(pending.size(), 8u);
  // With the registry full, a taken id is still reported as taken: that check comes before the
  // limit.
  EXPECT_EQ(connect(pending[0], "irc.test", kPlain, false).error(), "conexão já existe");
  EXPECT_EQ(connect("ninth", "irc.test", kPlain, false).error(), "limite de conexões atingido");
  // Lines queued while pending are written first once the connection is up.
  register_nick(pending[0], "kestu4");
  host_->open_gate();
  for (auto& t : commands) t.join();
  int ok = 0, limit = 0;
  for (const Status& s : results) {
    ok += s.ok();
    limit += !s.ok() && s.error() == "limite de conexões atingido";
  }
  EXPECT_EQ(ok, 8);
  // Twenty requests less the eight that fit leaves twelve, and each must be refused for the limit
  // and no other reason.
  EXPECT_EQ(limit, kRequests - 8);
  ASSERT_TRUE(host_->wait_for_line(pending[0], " 001 kestu4 "));

  // Open connections count towards the limit just as pending ones do. A place comes free once
  // pending[0] has closed, and then "ninth" fits.
  EXPECT_EQ(connect("ninth", "irc.test", kPlain, false).error(), "limite de conexões atingido");
  quit_and_expect_closed(pending[0]);
  ASSERT_TRUE(connect("ninth", "irc.test", kPlain, false).ok());
  // Starts at 1 because pending[0] is already closed.
  for (std::size_t i = 1; i < pending.size(); ++i)
    ASSERT_TRUE(irc_close(host_->registry(), pending[i]).ok());
  ASSERT_TRUE(irc_close(host_->registry(), "ninth").ok());
  for (const std::string& id : pending) ASSERT_TRUE(host_->wait_for_status(id, "fechado"));
  ASSERT_TRUE(host_->wait_for_status("ninth", "fechado"));
  EXPECT_EQ(host_->registry().size(), 0u);
}

}  // namespace
}  // namespace kestu::irc
