// The updater facility against a real HTTPS release server on 127.0.0.1 and
// releases signed with the minisign tool.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>

#include "shell/app_state.h"
#include "shell/facilities/running_executable.h"
#include "shell/facilities/updater/install.h"
#include "shell/facilities/updater/updater.h"
#include "shell_fixture.h"
#include "update_peers.h"

namespace kestu::shell::updater {
namespace {

namespace fs = std::filesystem;
using namespace testing;  // the peers

// The placeholders stay in the settings as they are; the updater has to fill them before it asks
// the server.
constexpr const char* kEndpointPath =
    "/v1/atualizacoes/webview/desktop/{{target}}/{{arch}}/{{current_version}}";
// What kEndpointPath becomes on a Linux x86_64 build running version 0.2.0. The suite expects
// exactly those values, so a new test version or another architecture means changing this line.
constexpr const char* kFilledPath = "/v1/atualizacoes/webview/desktop/linux/x86_64/0.2.0";
constexpr const char* kArtifactPath = "/releases/kestu-0.3.0";
constexpr const char* kOldExecutable = "old executable\n";
constexpr const char* kNewExecutable = "#!/bin/sh\necho new executable\n";

// ok tells whether the command resolved or was rejected. value is then its result or, in the
// rejections tested here, the error text.
struct Answer {
  bool ok = false;
  Json value;
};

class UpdaterTest : public shell::test::ShellFixture {
 protected:
  // A skip or a failed ASSERT here keeps the test body from running, so tests may use server_ and
  // key_ without checking them.
  void SetUp() override {
    if (auto why = missing_tools(); !why.empty()) GTEST_SKIP() << why;
    folder_ = test_folder("updater");
    std::string why;
    server_ = ReleaseServer::start(folder_ / "server", &why);
    ASSERT_TRUE(server_) << why;
    key_ = std::make_unique<ReleaseKey>(folder_ / "key");
    ASSERT_TRUE(key_->ok());
    // The executable gets a folder of its own, so that tests can count its entries and notice
    // leftovers from an install.
    install_path_ = folder_ / "bin" / "kestu";
    write_file(install_path_, kOldExecutable);
  }

  // The shell on the test backend with the updater added as the setup hook would.
  void start_updater(Json settings) {
    auto context = shell::test::test_context();
    // The settings go into the context before start, because the facility added afterwards is
    // configured from the running app.
    context.config.plugins["updater"] = std::move(settings);
    start(std::move(context));
    // The install path points into the test folder, so an install does not touch the test binary
    // itself. ca_file makes the updater accept the server's throwaway certificate.
    auto added = app().add_facility(std::make_unique<UpdaterFacility>(
        UpdaterOptions{.install_path = install_path_, .ca_file = server_->ca_file().string()}));
    ASSERT_TRUE(added.ok()) << added.error();
  }
  void start_updater() {
    start_updater(
        {{"endpoints", {server_->url(kEndpointPath)}}, {"pubkey", key_->pubkey_base64()}});
  }

  // Calls "plugin:updater|command" from window "main" and waits for its answer.
  Answer call_updater(const std::string& command, Json payload = Json::object()) {
    struct Waiter {
      std::mutex mutex;
      std::condition_variable cv;
      std::optional<Answer> answer;
    };
    // Shared with the reply below, because an answer that comes after the wait has timed out must
    // still find a live mutex and condition variable.
    auto waiter = std::make_shared<Waiter>();
    Invoke call;
    call.name = "plugin:updater|" + command;
    call.payload = std::move(payload);
    call.window_label = call.webview_label = "main";
    call.origin = {OriginKind::Local, "kestu://localhost/index.html"};
    call.reply = Reply([waiter](bool ok, Json value) {
      std::lock_guard lock(waiter->mutex);
      waiter->answer = Answer{ok, std::move(value)};
      waiter->cv.notify_all();
    });
    // The call holds shared ownership of the app state, so the state outlives a command that is
    // still at work.
    call.app_state = app().inner().shared_from_this();
    auto application = app();
    // A true result means that the facility knows the command. Whether it succeeded comes through
    // the reply.
    EXPECT_TRUE(application.facility(kFacilityName)->handle_command(application, command, call));
    std::unique_lock lock(waiter->mutex);
    // The predicate covers a reply that arrives before the wait begins, when the notification
    // would otherwise be missed. The limit turns a command that is not answered into a failure
    // instead of a hang.
    bool answered = waiter->cv.wait_for(lock, std::chrono::seconds(60),
                                        [&] { return waiter->answer.has_value(); });
    EXPECT_TRUE(answered) << command << " was not answered";
    return waiter->answer.value_or(Answer{false, "no answer"});
  }

  void serve_release(const Json& document, int status = 200) {
    // The server stores bodies under the path that is really requested, so the template is turned
    // into its filled form first.
    server_->serve(fill(kEndpointPath), document.dump(), status);
  }
  static std::string fill(const std::string& path) {
    return path == kEndpointPath ? kFilledPath : path;
  }

  // The artifact on the server, its signature made over signed_bytes with comment.
  std::string publish_artifact(std::string_view served, std::string_view signed_bytes,
                               const std::string& comment = "version:0.3.0",
                               const ReleaseKey* signer = nullptr, bool legacy = false) {
    // There is one artifact path, so each call replaces what the previous one served. served and
    // signed_bytes are separate so that a test can sign other bytes than it delivers.
    server_->serve(kArtifactPath, served);
    const auto signed_file = folder_ / "signed";
    write_file(signed_file, signed_bytes);
    // Without a signer the fixture's own key is used, the one whose public half start_updater puts
    // in the settings.
    return (signer ? signer : key_.get())->sign(signed_file, comment, legacy);
  }
  Json release(const std::string& version, const std::string& signature) {
    return {{"version", version}, {"url", server_->url(kArtifactPath)}, {"signature", signature}};
  }

  // The rid of the update a check offers.
  std::uint64_t offered_rid() {
    // Each call runs a new check, so the release document must be on the server beforehand.
    // Without an offer this records a failure and returns 0.
    auto checked = call_updater("check");
    EXPECT_TRUE(checked.ok) << checked.value;
    EXPECT_TRUE(checked.value.is_object()) << checked.value;
    return checked.value.is_object() ? checked.value.value("rid", std::uint64_t{0}) : 0;
  }

  // The progress events window "main" received, in order.
  std::vector<Json> progress_events() {
    // Lets the backend work off what it has queued first, so that events still on their way to the
    // window are counted.
    backend_->run_pending();
    std::vector<Json> events;
    for (const auto& item : main_->dispatched_events()) {
      if (item.value("event", "") == kDownloadEvent) events.push_back(item["payload"]);
    }
    return events;
  }

  fs::path folder_;
  std::unique_ptr<ReleaseServer> server_;
  std::unique_ptr<ReleaseKey> key_;
  fs::path install_path_;
};

TEST_F(UpdaterTest, CheckAsksTheFilledEndpointAndJudgesTheAnswer) {
  start_updater();
  // The offered cases carry a signature that minisign did not make: the check does not verify
  // signatures, the download does. The server error case has a valid newer release as its body,
  // which shows that the status alone fails the check.
  struct Case {
    const char* what;
    int status;
    Json document;
    enum { None, Offered, Failed } expect;
  } cases[] = {
      {"204", 204, nullptr, Case::None},
      {"same version", 200, release("0.2.0", "c2ln"), Case::None},
      {"lower version", 200, release("0.1.9", "c2ln"), Case::None},
      {"pre-release of the running version", 200, release("0.2.0-rc.1", "c2ln"), Case::None},
      {"higher version", 200, release("0.3.0", "c2ln"), Case::Offered},
      {"platforms form",
       200,
       {{"version", "0.3.0"},
        {"platforms",
         {{"linux-x86_64", {{"url", server_->url(kArtifactPath)}, {"signature", "c2ln"}}}}}},
       Case::Offered},
      {"platforms without this one",
       200,
       {{"version", "0.3.0"},
        {"platforms", {{"windows-x86_64", {{"url", "https://d/w"}, {"signature", "c2ln"}}}}}},
       Case::Failed},
      {"server error", 500, release("0.3.0", "c2ln"), Case::Failed},
      {"not found", 404, nullptr, Case::Failed},
      {"redirect status", 302, nullptr, Case::Failed},
      {"not a release document", 200, Json::array({1, 2}), Case::Failed},
      {"http download address",
       200,
       {{"version", "0.3.0"}, {"url", "http://127.0.0.1/k"}, {"signature", "c2ln"}},
       Case::Failed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A null document means an empty body. Dumping it would send the text null instead.
    if (c.status == 204 || c.document.is_null()) {
      server_->serve(kFilledPath, "", c.status);
    } else {
      serve_release(c.document, c.status);
    }
    auto answer = call_updater("check");
    switch (c.expect) {
      case Case::None:
        EXPECT_TRUE(answer.ok) << answer.value;
        EXPECT_TRUE(answer.value.is_null()) << answer.value;
        break;
      case Case::Offered:
        ASSERT_TRUE(answer.ok) << answer.value;
        EXPECT_EQ(answer.value["version"], "0.3.0");
        EXPECT_EQ(answer.value["currentVersion"], "0.2.0");
        EXPECT_TRUE(answer.value["rid"].is_number_unsigned());
        // The offer passes on the whole document as it was served, including the platforms form.
        EXPECT_EQ(answer.value["rawJson"], c.document);
        break;
      case Case::Failed:
        EXPECT_FALSE(answer.ok) << answer.value;
        EXPECT_TRUE(answer.value.is_string());
        break;
    }
  }
  // Every check asked the endpoint with this build's target, architecture and version.
  auto requests = server_->requests();
  // Twelve cases must give twelve requests, so a failed check is not retried and a case without an
  // offer still asked the server.
  EXPECT_EQ(requests.size(), std::size(cases));
  for (const auto& path : requests) EXPECT_EQ(path, kFilledPath);
}

TEST_F(UpdaterTest, OfferCarriesNotesAndDate) {
  start_updater();
  // The document's notes and pub_date come back as body and date in the offer. The accented text
  // shows that UTF-8 survives the trip.
  auto document = release("0.3.0", "c2ln");
  document["notes"] = "Correções";
  document["pub_date"] = "2025-01-31T12:00:00Z";
  serve_release(document);
  auto answer = call_updater("check");
  ASSERT_TRUE(answer.ok) << answer.value;
  EXPECT_EQ(answer.value["body"], "Correções");
  EXPECT_EQ(answer.value["date"], "2025-01-31T12:00:00Z");
  // A failed check names the status.
  server_->serve(kFilledPath, "", 503);
  // The first check succeeded with the same facility, so this also shows that an earlier offer
  // does not hide a later failure.
  auto failed = call_updater("check");
  ASSERT_FALSE(failed.ok);
  EXPECT_NE(failed.value.get<std::string>().find("503"), std::string::npos) << failed.value;
}

TEST_F(UpdaterTest, AnUnreachableEndpointGivesWayToTheNext) {
  // Must live to the end of the test: it holds the port, so no other program can start answering
  // there.
  RefusingPort unreachable;
  ASSERT_NE(unreachable.port(), 0);
  const std::string none = "https://127.0.0.1:" + std::to_string(unreachable.port()) + "/none";
  start_updater(
      {{"endpoints", {none, server_->url(kEndpointPath)}}, {"pubkey", key_->pubkey_base64()}});
  // The filled path is served only by the second endpoint, so an offer proves that the updater
  // went on after the refused connection.
  serve_release(release("0.3.0", "c2ln"));
  auto answer = call_updater("check");
  ASSERT_TRUE(answer.ok) << answer.value;
  EXPECT_EQ(answer.value["version"], "0.3.0");
}

TEST_F(UpdaterTest, SignedReleaseReplacesTheExecutableWithProgress) {
  start_updater();
  // minisign can sign the file itself (legacy) or a hash of it, and the updater has to accept
  // both.
  for (bool legacy : {false, true}) {
    SCOPED_TRACE(legacy ? "legacy signature" : "prehashed signature");
    // Puts the old content back, or the second round would pass on the file that the first one
    // installed.
    write_file(install_path_, kOldExecutable);
    // The version stands behind another field in the trusted comment, so the updater has to find
    // it among several.
    serve_release(release("0.3.0", publish_artifact(kNewExecutable, kNewExecutable,
                                                    "timestamp:1 version:0.3.0", nullptr, legacy)));
    auto installed =
        call_updater("download_and_install", {{"rid", offered_rid()}, {"download", 7}});
    ASSERT_TRUE(installed.ok) << installed.value;
    EXPECT_TRUE(installed.value.is_null());
    // The bytes must match exactly, so a partly written file would fail here.
    EXPECT_EQ(read_file(install_path_), kNewExecutable);
    struct stat info {};
    ASSERT_EQ(::stat(install_path_.c_str(), &info), 0);
    // write_file creates the old executable without execute bits, so 0755 has to come from the
    // install and not from the file it replaces.
    EXPECT_EQ(info.st_mode & 07777, 0755u);
    // Nothing but the executable is left in its folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(install_path_.parent_path()), {}), 1);
  }

  auto events = progress_events();
  // Two rounds with at least three events each: Started, Progress and Finished.
  ASSERT_GE(events.size(), 6u);
  // The artifact is 30 bytes long. The test expects it in a single chunk, so contentLength and
  // chunkLength are both 30.
  const std::size_t size = std::string_view(kNewExecutable).size();
  EXPECT_EQ(events[0],
            (Json{{"download", 7}, {"event", "Started"}, {"data", {{"contentLength", size}}}}));
  EXPECT_EQ(events[1],
            (Json{{"download", 7}, {"event", "Progress"}, {"data", {{"chunkLength", size}}}}));
  EXPECT_EQ(events[2], (Json{{"download", 7}, {"event", "Finished"}, {"data", nullptr}}));
}

TEST_F(UpdaterTest, DownloadThenInstallAreSeparateSteps) {
  start_updater();
  serve_release(release("0.3.0", publish_artifact(kNewExecutable, kNewExecutable)));
  const auto rid = offered_rid();
  // Nothing is downloaded yet, so the install fails. It does not use up the offer, as the same rid
  // is downloaded next.
  auto early = call_updater("install", {{"rid", rid}});
  EXPECT_FALSE(early.ok);
  auto downloaded = call_updater("download", {{"rid", rid}});
  ASSERT_TRUE(downloaded.ok) << downloaded.value;
  // The download alone must leave the installed file as it was.
  EXPECT_EQ(read_file(install_path_), kOldExecutable);
  EXPECT_TRUE(progress_events().empty());  // no download id, no events
  auto installed = call_updater("install", {{"rid", rid}});
  ASSERT_TRUE(installed.ok) << installed.value;
  EXPECT_EQ(read_file(install_path_), kNewExecutable);
  // A rid that was never offered, and arguments of the wrong kind.
  EXPECT_FALSE(call_updater("download", {{"rid", rid + 1}}).ok);
  EXPECT_FALSE(call_updater("download", {{"rid", "1"}}).ok);
  EXPECT_FALSE(call_updater("download", {{"rid", rid}, {"download", "x"}}).ok);
  // The rid is required: leaving it out is an error and does not fall back to the last offer.
  EXPECT_FALSE(call_updater("install", Json::object()).ok);
}

TEST_F(UpdaterTest, BadSignaturesInstallNothing) {
  start_updater();
  // Needs a folder of its own, because the key files have fixed names and would clash with those
  // of key_.
  ReleaseKey other(folder_ / "other-key");
  ASSERT_TRUE(other.ok());
  // All signatures are made while the table is built, before the first check. That works because
  // each publish_artifact call serves the same kNewExecutable. The reasons differ by case so that
  // each refusal is tied to its own test: the right bytes signed with the right key are still
  // refused when the trusted comment names 0.2.9 or no version at all.
  struct Case {
    const char* what;
    std::string signature;
    const char* reason;
  } cases[] = {
      {"tampered file", publish_artifact(kNewExecutable, "#!/bin/sh\necho signed\n"),
       "does not verify"},
      {"other key", publish_artifact(kNewExecutable, kNewExecutable, "version:0.3.0", &other),
       "not with the update key"},
      {"signed for another version",
       publish_artifact(kNewExecutable, kNewExecutable, "version:0.2.9"),
       "not made for version 0.3.0"},
      {"trusted comment without a version",
       publish_artifact(kNewExecutable, kNewExecutable, "timestamp:1 file:kestu"),
       "not made for version 0.3.0"},
      {"not a signature file", base64("untrusted comment: x\n"), "not valid"},
      {"not base64", "%%%", "not base64"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Comes before offered_rid, so that the offer carries this case's signature.
    serve_release(release("0.3.0", c.signature));
    auto answer = call_updater("download_and_install", {{"rid", offered_rid()}});
    ASSERT_FALSE(answer.ok);
    EXPECT_NE(answer.value.get<std::string>().find(c.reason), std::string::npos) << answer.value;
    // Besides the unchanged content, the folder must hold just one entry, so a refused download
    // leaves no temporary file beside the executable.
    EXPECT_EQ(read_file(install_path_), kOldExecutable);
    EXPECT_EQ(std::distance(fs::directory_iterator(install_path_.parent_path()), {}), 1);
  }
}

TEST_F(UpdaterTest, RedirectsStayOnHttps) {
  start_updater();
  const std::string signature = publish_artifact(kNewExecutable, kNewExecutable);
  // A signature covers the bytes and the trusted comment, not the address, so it stays valid when
  // the download moves.
  auto moved = release("0.3.0", signature);
  moved["url"] = server_->url("/moved");
  serve_release(moved);
  // To http the download is refused, to https it follows.
  server_->redirect("/moved", "http://127.0.0.1:1" + std::string(kArtifactPath));
  // The offer itself is accepted, since its url is https. The refusal comes when the download
  // meets the redirect.
  auto refused = call_updater("download_and_install", {{"rid", offered_rid()}});
  ASSERT_FALSE(refused.ok);
  // The refusal names the scheme it would not follow.
  EXPECT_NE(refused.value.get<std::string>().find("\"http\""), std::string::npos) << refused.value;
  EXPECT_EQ(read_file(install_path_), kOldExecutable);
  // Overwrites the earlier target. The document stays the same, so the redirect's scheme is the
  // one difference between the two attempts.
  server_->redirect("/moved", server_->url(kArtifactPath));
  auto answer = call_updater("download_and_install", {{"rid", offered_rid()}});
  ASSERT_TRUE(answer.ok) << answer.value;
  EXPECT_EQ(read_file(install_path_), kNewExecutable);
}

TEST_F(UpdaterTest, OversizedReleaseDocumentFailsTheCheck) {
  start_updater();
  auto document = release("0.3.0", "c2ln");
  // The notes alone are 1,048,576 bytes and the other fields come on top, so the updater's size
  // limit must lie below that sum for this test to pass.
  document["notes"] = std::string(1 << 20, 'x');
  serve_release(document);
  auto answer = call_updater("check");
  ASSERT_FALSE(answer.ok);
  EXPECT_NE(answer.value.get<std::string>().find("larger than"), std::string::npos) << answer.value;
}

TEST_F(UpdaterTest, MissingArtifactFailsTheDownload) {
  start_updater();
  serve_release(
      {{"version", "0.3.0"}, {"url", server_->url("/releases/missing")}, {"signature", "c2ln"}});
  auto answer = call_updater("download_and_install", {{"rid", offered_rid()}});
  ASSERT_FALSE(answer.ok);
  // The error names the status of the download, so the made-up signature was not what stopped it.
  EXPECT_NE(answer.value.get<std::string>().find("404"), std::string::npos) << answer.value;
  EXPECT_EQ(read_file(install_path_), kOldExecutable);
}

TEST_F(UpdaterTest, UnwritableFolderKeepsTheOldExecutable) {
  // root writes anywhere it has permissions for; sysfs refuses new files even to root.
  const bool root = ::geteuid() == 0;
  if (!root) {
    // Without write permission on the folder no new file can be created in it, even though the old
    // executable itself stays writable.
    ASSERT_EQ(::chmod(install_path_.parent_path().c_str(), 0555), 0);
  } else {
    // Must be set before start_updater, which passes install_path_ to the facility.
    install_path_ = "/sys/kestu-updater-test";
  }
  start_updater();
  serve_release(release("0.3.0", publish_artifact(kNewExecutable, kNewExecutable)));
  const auto rid = offered_rid();
  // Succeeds although the folder is not writable, so the download is not kept beside the
  // executable.
  ASSERT_TRUE(call_updater("download", {{"rid", rid}}).ok);
  auto answer = call_updater("install", {{"rid", rid}});
  // The verified download stays for another try.
  auto again = call_updater("install", {{"rid", rid}});
  // Permissions come back before the checks below, because a failed ASSERT returns at once and
  // would leave a folder whose contents cannot be deleted.
  if (!root) ::chmod(install_path_.parent_path().c_str(), 0755);
  for (const auto& failed : {answer, again}) {
    ASSERT_FALSE(failed.ok);
    EXPECT_NE(failed.value.get<std::string>().find("cannot write in"), std::string::npos)
        << failed.value;
  }
  // As root the path lies in sysfs, where no old executable exists to compare with.
  if (!root) {
    EXPECT_EQ(read_file(install_path_), kOldExecutable);
  }
}

TEST(UpdaterInstall, ShippedTargetIsTheRunningExecutable) {
  auto path = running_executable();
  ASSERT_TRUE(path.ok()) << path.error();
  // This is the file name of the test binary, so renaming the build target means changing it here
  // too.
  EXPECT_EQ(std::filesystem::path(*path).filename(), "updater_tests");
  EXPECT_TRUE(std::filesystem::path(*path).is_absolute());
}

TEST_F(UpdaterTest, InvalidSettingsKeepTheFacilityOut) {
  auto context = shell::test::test_context();
  // The key is a real one, so the http endpoint is the one setting the facility can object to.
  context.config.plugins["updater"] = {{"endpoints", {"http://127.0.0.1/x"}},
                                       {"pubkey", key_->pubkey_base64()}};
  start(std::move(context));
  auto added = app().add_facility(std::make_unique<UpdaterFacility>());
  ASSERT_FALSE(added.ok());
  EXPECT_NE(added.error().find("https"), std::string::npos) << added.error();
  // A facility that refuses its settings must not stay registered, or its commands could still be
  // called.
  EXPECT_EQ(app().facility(kFacilityName), nullptr);
}

}  // namespace
}  // namespace kestu::shell::updater
