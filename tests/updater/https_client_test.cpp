// The updater's HTTPS client against a real HTTPS server on 127.0.0.1: the
// rules it keeps whatever library carries the bytes. Https only, redirects
// included and at most five; the given certificates and nothing else; TLS 1.2
// or later; the time limits; the size cap; progress only for a success.
#include "shell/facilities/updater/https_client.h"

#include <gtest/gtest.h>

#include "update_peers.h"

namespace kestu::shell::updater {
namespace {

using namespace testing;  // the peers

constexpr const char* kFile = "/releases/file";

// Each test gets a server and a folder of its own. trusted_ names that server's CA, so a request
// made with it passes the certificate check and a failure has to come from the rule under test.
class HttpsClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping here, before anything is started, also keeps the test's body from running, so the
    // tests may use server_ without checking it.
    if (auto why = missing_tools(); !why.empty()) GTEST_SKIP() << why;
    folder_ = test_folder("https");
    std::string why;
    server_ = ReleaseServer::start(folder_ / "server", &why);
    ASSERT_TRUE(server_) << why;
    trusted_.ca_file = server_->ca_file().string();
    server_->serve(kFile, "the file's bytes");
  }

  // The cap of 1 << 20 is 1048576 bytes, enough for the largest body served here (300000). The
  // time limits stay at the struct's defaults unless a test sets them.
  static HttpsRequest request(std::string url) {
    HttpsRequest request;
    request.url = std::move(url);
    request.max_body = 1 << 20;
    return request;
  }

  fs::path folder_;
  std::unique_ptr<ReleaseServer> server_;
  HttpsClientOptions trusted_;
};

std::string body_text(const HttpsResponse& response) {
  return {response.body.begin(), response.body.end()};
}

TEST_F(HttpsClientTest, OnlyHttpsIsAsked) {
  server_->redirect("/to-http", "http://127.0.0.1:1/x");
  server_->redirect("/to-ftp", "ftp://127.0.0.1/x");
  struct Case {
    const char* what;
    std::string url;
    const char* scheme;
  } cases[] = {
      {"http address", "http://127.0.0.1:1/x", "\"http\""},
      {"redirect to http", server_->url("/to-http"), "\"http\""},
      {"redirect to ftp", server_->url("/to-ftp"), "\"ftp\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto answer = https_get(request(c.url), trusted_);
    ASSERT_FALSE(answer.ok());
    // The message must name the refused scheme in quotes. A mere failure would prove little, since
    // a connection to port 1 would most likely fail as well.
    EXPECT_NE(answer.error().find(c.scheme), std::string::npos) << answer.error();
  }
}

TEST_F(HttpsClientTest, FollowsAtMostFiveRedirects) {
  // /a1 → /a2 → … → the file; every hop but the first by a relative address.
  auto chain = [&](const std::string& name, int redirects) {
    // For chain("a", 2), /a1 redirects to the full address of /a2, and /a2 to the bare path of the
    // file. The name keeps the hops of two chains apart on the same server.
    for (int i = 1; i <= redirects; ++i) {
      const std::string next =
          i == redirects ? std::string(kFile) : "/" + name + std::to_string(i + 1);
      server_->redirect("/" + name + std::to_string(i), i == 1 ? server_->url(next) : next);
    }
    return server_->url("/" + name + "1");
  };
  auto five = https_get(request(chain("a", 5)), trusted_);
  ASSERT_TRUE(five.ok()) << five.error();
  EXPECT_EQ(five->status, 200);
  EXPECT_EQ(body_text(*five), "the file's bytes");
  // Five redirects and the file itself.
  EXPECT_EQ(server_->requests().size(), 6u);

  // One hop over the limit must be an error, not the last redirect handed back as an answer.
  auto six = https_get(request(chain("b", 6)), trusted_);
  EXPECT_FALSE(six.ok());
  // A redirect without an address is an answer like any other.
  server_->serve("/nowhere", "", 302);
  auto bare = https_get(request(server_->url("/nowhere")), trusted_);
  ASSERT_TRUE(bare.ok()) << bare.error();
  EXPECT_EQ(bare->status, 302);
}

TEST_F(HttpsClientTest, TrustsOnlyTheGivenCertificates) {
  const auto port = server_->url("").substr(std::string("https://127.0.0.1").size());
  HttpsClientOptions missing_file;
  missing_file.ca_file = (folder_ / "no-such.pem").string();
  struct Case {
    const char* what;
    HttpsClientOptions options;
    std::string url;
  } cases[] = {
      {"the system's store, which lacks the test CA", {}, server_->url(kFile)},
      {"a name the certificate does not hold", trusted_, "https://localhost" + port + kFile},
      {"a certificate file that is missing", missing_file, server_->url(kFile)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto answer = https_get(request(c.url), c.options);
    EXPECT_FALSE(answer.ok());
  }
  // The counterpart to the cases above: the same file with the right CA and the right name is
  // fetched, so those failures come from the certificates and not from the server.
  auto trusted = https_get(request(server_->url(kFile)), trusted_);
  EXPECT_TRUE(trusted.ok()) << trusted.error();
}

TEST_F(HttpsClientTest, RefusesTlsOlderThan1_2) {
  std::string why;
  auto old = ReleaseServer::start(folder_ / "old-server", &why, TlsVersions::UpTo1_1);
  ASSERT_TRUE(old) << why;
  old->serve(kFile, "old");
  HttpsClientOptions options;
  // The old server's own CA is given, so that the refusal cannot come from an unknown certificate.
  options.ca_file = old->ca_file().string();
  auto answer = https_get(request(old->url(kFile)), options);
  EXPECT_FALSE(answer.ok());
  // The handshake has to fail before any HTTP is sent, so the server must not have seen a request.
  EXPECT_TRUE(old->requests().empty());
}

TEST_F(HttpsClientTest, GivesUpWhenATimeLimitRunsOut) {
  // A port that listens but does not speak TLS: the TCP connection can be made, so the connect
  // limit has to cover the handshake too.
  RefusingPort silent(/*listening=*/true);
  ASSERT_NE(silent.port(), 0);
  server_->stall("/slow", std::string(4096, 's'));
  auto with = [&](std::string url, std::chrono::seconds connect, std::chrono::seconds total,
                  std::chrono::seconds stall) {
    auto r = request(std::move(url));
    r.connect_timeout = connect;
    r.total_timeout = total;
    r.stall_timeout = stall;
    return r;
  };
  using std::chrono::seconds;
  // Each case gives one second to the limit it is about: connect, then stall, then total. The last
  // two ask for the same stalled body, so only the limits tell them apart.
  struct Case {
    const char* what;
    HttpsRequest request;
  } cases[] = {
      {"no TLS handshake", with("https://127.0.0.1:" + std::to_string(silent.port()) + "/x",
                                seconds(1), seconds(0), seconds(0))},
      {"a body that stops coming",
       with(server_->url("/slow"), seconds(15), seconds(0), seconds(1))},
      {"the whole exchange", with(server_->url("/slow"), seconds(15), seconds(1), seconds(0))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto answer = https_get(c.request, trusted_);
    EXPECT_FALSE(answer.ok());
  }
}

TEST_F(HttpsClientTest, ReportsProgressOfASuccessOnly) {
  struct Seen {
    std::vector<std::string> steps;
    std::optional<std::uint64_t> length;
    std::size_t chunks = 0;
  };
  // The callbacks hold a reference to seen, so it must outlive the request they are passed to.
  auto watch = [](Seen& seen) {
    return HttpsProgress{.started =
                             [&seen](std::optional<std::uint64_t> length) {
                               seen.steps.push_back("started");
                               seen.length = length;
                             },
                         .chunk =
                             [&seen](std::size_t n) {
                               // Chunks in a row are noted as one step, because how many pieces a
                               // body arrives in is not fixed. Their sizes are still added up, so
                               // the total can be compared with the body.
                               if (seen.steps.empty() || seen.steps.back() != "chunk")
                                 seen.steps.push_back("chunk");
                               seen.chunks += n;
                             },
                         .finished = [&seen] { seen.steps.push_back("finished"); }};
  };

  const std::string big(300'000, 'b');
  server_->serve("/big", big);
  Seen success;
  auto progress = watch(success);
  auto answer = https_get(request(server_->url("/big")), trusted_, &progress);
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(body_text(*answer), big);
  // The order counts: the length is told before the first bytes, and the end once, after the last
  // of them.
  EXPECT_EQ(success.steps, (std::vector<std::string>{"started", "chunk", "finished"}));
  EXPECT_EQ(success.length, big.size());
  EXPECT_EQ(success.chunks, big.size());

  Seen missing;
  progress = watch(missing);
  auto not_found = https_get(request(server_->url("/missing")), trusted_, &progress);
  // A 404 is an answer and not an error: the status is passed on, the body stays empty, and no
  // progress callback is called.
  ASSERT_TRUE(not_found.ok()) << not_found.error();
  EXPECT_EQ(not_found->status, 404);
  EXPECT_TRUE(not_found->body.empty());
  EXPECT_TRUE(missing.steps.empty());

  Seen capped;
  progress = watch(capped);
  auto small = request(server_->url("/big"));
  // One byte less than the server sends: 299999 against 300000.
  small.max_body = big.size() - 1;
  auto over = https_get(small, trusted_, &progress);
  ASSERT_FALSE(over.ok());
  EXPECT_NE(over.error().find("larger than"), std::string::npos) << over.error();
  // Only "finished" is ruled out. The start and some chunks may have been reported before the cap
  // was reached.
  EXPECT_TRUE(std::find(capped.steps.begin(), capped.steps.end(), "finished") ==
              capped.steps.end());
}

}  // namespace
}  // namespace kestu::shell::updater
