// irc_connect's checks, which all run before any I/O: the host's blocking pool
// refuses every job, so a request that passes them all ends with the pool's text.
#include <gtest/gtest.h>

#include "fake_host.h"
#include "irc/connect.h"
#include "irc/send.h"

namespace kestu::irc {
namespace {

using testing::FakeHost;

// Fixture whose host refuses blocking work. A request that passes the checks therefore ends with
// kWorkerUnavailable, which tells it apart from a request stopped earlier.
class ConnectChecks : public ::testing::Test {
 protected:
  std::string connect(const std::string& id, const std::string& host, std::uint16_t port, bool tls,
                      const std::vector<Permitido>& allowed) {
    const Status s = irc_connect(host_, id, host, port, tls, allowed);
    // Checked after each attempt, so an id recorded on the way to the pool must be taken out again
    // when the pool refuses.
    EXPECT_EQ(host_->registry().size(), 0u) << "nothing may stay recorded";
    return s.ok() ? "ok" : s.error();
  }
  std::shared_ptr<FakeHost> host_ = std::make_shared<FakeHost>(FakeHost::Jobs::Refused);
};

TEST_F(ConnectChecks, FirstFailingCheckDecides) {
  // Local hosts and port 0 are listed here so that the allowlist cannot be what refuses them.
  // Their rows then show that the port and host checks come first.
  const std::vector<Permitido> any = {{"irc.example.net", 6697, true},
                                      {"localhost", 6697, true},
                                      {"irc.example.net", 0, true},
                                      {"[::1]", 6697, true},
                                      {"127.0.0.1", 6697, true}};
  const std::string pass = kWorkerUnavailable;
  struct Case {
    std::string id, host;
    std::uint16_t port;
    bool tls;
    std::string text;
  } cases[] = {
      {std::string(64, 'a'), "irc.example.net", 6697, true, pass},
      {std::string(65, 'a'), "bad host", 0, true, "id inválido"},
      {"", "irc.example.net", 6697, true, "id inválido"},
      {"a b", "irc.example.net", 6697, true, "id inválido"},
      {"a\u00e7", "irc.example.net", 6697, true, "id inválido"},
      {"net", "irc.example.net", 0, true, "porta inválida"},
      {"net", "bad host", 0, true, "porta inválida"},
      {"net", "irc.example .net", 6697, true, "host inválido"},
      {"net", " . ", 6697, true, "host inválido"},
      {"net", "LOCALHOST.", 6697, true, "host bloqueado"},
      {"net", "Irc.LocalHost", 6697, true, "host bloqueado"},
      {"net", "[::1]", 6697, true, "host bloqueado"},
      {"net", "::1", 6697, true, "host bloqueado"},
      {"net", "127.0.0.1", 6697, true, "host bloqueado"},
      {"net", "  IRC.Example.NET. ", 6697, true, pass},
      {"net", "irc.example.net", 6697, false, "rede não autorizada"},
      {"net", "irc.other.net", 6697, true, "rede não autorizada"},
  };
  // Rows with several faults pin the order: 65 letters with "bad host" and port 0 gives the id
  // text, and a good id with the same host and port gives the port text. An id of 64 letters still
  // passes.
  for (const auto& c : cases)
    EXPECT_EQ(connect(c.id, c.host, c.port, c.tls, any), c.text) << c.id << " " << c.host;
  EXPECT_EQ(connect("net", "irc.example.net", 6697, true, {}), "rede não autorizada");
}

TEST_F(ConnectChecks, FailedOpenFreesTheIdAndDropsQueuedLines) {
  EXPECT_EQ(connect("net", "irc.example.net", 6697, true, {{"irc.example.net", 6697, true}}),
            kWorkerUnavailable);
  // The id must be unknown again after the failed open; a leftover entry would accept this line
  // and queue it for a connection that never comes.
  EXPECT_EQ(irc_send(host_->registry(), "net", "PING").error(), "conexão não encontrada");
  EXPECT_TRUE(host_->events().empty()) << "no status before the connection is open";
}

}  // namespace
}  // namespace kestu::irc
