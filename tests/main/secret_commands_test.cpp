// The irc_secret_* rows through the dispatcher, against a real Secret Service
// on the test's own session bus.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "host_fixture.h"
#include "private_keyring.h"

namespace kestu::host {
namespace {

using irc::testing::PrivateKeyring;
using shell::Json;

// A call's answers as they arrive from another thread.
struct Pending {
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<shell::test::PageAnswer> answers;

  std::optional<shell::test::PageAnswer> wait(std::chrono::seconds limit) {
    std::unique_lock lock(mutex);
    if (!arrived.wait_for(lock, limit, [this] { return !answers.empty(); })) return std::nullopt;
    EXPECT_EQ(answers.size(), 1u);
    return answers.front();
  }
  bool answered() {
    std::lock_guard lock(mutex);
    return !answers.empty();
  }
};

class SecretCommandsTest : public testing::HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    auto started = PrivateKeyring::start();
    if (started.outcome == PrivateKeyring::Outcome::Skip) GTEST_SKIP() << started.why;
    ASSERT_EQ(started.outcome, PrivateKeyring::Outcome::Ready) << started.why;
    keyring_ = std::move(started.keyring);
    start();
  }

  // Dispatches one call; its answer comes later, from the vault's thread.
  std::shared_ptr<Pending> send(const std::string& name, Json payload) {
    auto pending = std::make_shared<Pending>();
    shell::Invoke invoke;
    invoke.name = name;
    invoke.payload = std::move(payload);
    invoke.window_label = invoke.webview_label = "main";
    invoke.origin = {shell::OriginKind::Local, "kestu://localhost/index.html"};
    invoke.reply = shell::Reply([pending](bool ok, Json value) {
      std::lock_guard lock(pending->mutex);
      pending->answers.push_back({ok, std::move(value)});
      pending->arrived.notify_all();
    });
    invoke.app_state = app().inner().shared_from_this();
    EXPECT_TRUE(dispatch_command(std::move(invoke))) << name;
    return pending;
  }

  // One call, one answer (within the deadline).
  shell::test::PageAnswer call(const std::string& name, Json payload) {
    auto pending = send(name, std::move(payload));
    auto answer = pending->wait(std::chrono::seconds(20));
    EXPECT_TRUE(answer) << name << ": no answer";
    return answer ? *answer : shell::test::PageAnswer{false, Json("no answer")};
  }

  // As a member of the derived fixture it lasts through the test body and TearDown, and is
  // destroyed before the members of HostFixture.
  std::unique_ptr<PrivateKeyring> keyring_;
};

TEST_F(SecretCommandsTest, StoreReadAndDeleteThroughTheRows) {
  // An id with nothing stored is a success with null, not an error.
  auto missing = call("irc_secret_get", Json{{"id", "rede7"}});
  EXPECT_TRUE(missing.ok);
  EXPECT_TRUE(missing.value.is_null());

  // The value mixes a two-byte and a four-byte UTF-8 sequence with double quotes, so a lossy
  // conversion or a missing escape on the way to the keyring and back would change it.
  const std::string value = "s\xC3\xA9nha \xF0\x9F\x98\x80 \"x\"";
  auto set = call("irc_secret_set", Json{{"id", "rede7"}, {"value", value}});
  EXPECT_TRUE(set.ok) << set.value;
  EXPECT_TRUE(set.value.is_null());
  auto got = call("irc_secret_get", Json{{"id", "rede7"}});
  EXPECT_TRUE(got.ok);
  EXPECT_EQ(got.value, Json(value));

  // This overwrites the value stored above. An empty text counts as a stored value, so it reads
  // back as "" and stays distinct from the null of a missing entry.
  auto empty = call("irc_secret_set", Json{{"id", "rede7"}, {"value", ""}});
  EXPECT_TRUE(empty.ok);
  EXPECT_EQ(call("irc_secret_get", Json{{"id", "rede7"}}).value, Json(""));

  for (int i = 0; i < 2; ++i) {  // the second finds nothing and still succeeds
    auto deleted = call("irc_secret_delete", Json{{"id", "rede7"}});
    EXPECT_TRUE(deleted.ok);
    EXPECT_TRUE(deleted.value.is_null());
  }
  EXPECT_TRUE(call("irc_secret_get", Json{{"id", "rede7"}}).value.is_null());
}

// Each case breaks one limit: an id with a space, an empty id, an id of 65 characters, and a value
// of 1281 bytes under a valid id. The first three are refused for the id, the last with the text
// for a failed write.
TEST_F(SecretCommandsTest, RejectionsCarryTheFixedTexts) {
  struct Case {
    const char* name;
    Json payload;
    const char* error;
  } cases[] = {
      {"irc_secret_set", Json{{"id", "a b"}, {"value", "v"}}, "id inválido"},
      {"irc_secret_get", Json{{"id", ""}}, "id inválido"},
      {"irc_secret_delete", Json{{"id", std::string(65, 'x')}}, "id inválido"},
      {"irc_secret_set", Json{{"id", "rede7"}, {"value", std::string(1281, 'a')}},
       "não foi possível gravar no cofre"},
  };
  for (const auto& c : cases) {
    auto answer = call(c.name, c.payload);
    EXPECT_FALSE(answer.ok) << c.name;
    EXPECT_EQ(answer.value, c.error) << c.name;
  }
  // Only the oversized value was sent under this valid id, so null here shows that no part of it
  // was stored.
  EXPECT_TRUE(call("irc_secret_get", Json{{"id", "rede7"}}).value.is_null());
}

// The id is decoded before the value, so an empty object reports only the id. A number or null is
// refused, not turned into text, and an array has no keys, so its id counts as missing even though
// the text is in it.
TEST_F(SecretCommandsTest, ArgumentsAreDecodedInOrderWithoutConversion) {
  struct Case {
    const char* name;
    Json payload;
    const char* error;
  } cases[] = {
      {"irc_secret_set", Json::object(),
       "invalid args `id` for command `irc_secret_set`: command irc_secret_set missing required "
       "key id"},
      {"irc_secret_set", Json{{"id", "rede7"}},
       "invalid args `value` for command `irc_secret_set`: command irc_secret_set missing "
       "required key value"},
      {"irc_secret_set", Json{{"id", "rede7"}, {"value", 5}},
       "invalid args `value` for command `irc_secret_set`: invalid type: integer `5`, expected a "
       "string"},
      {"irc_secret_set", Json{{"id", "rede7"}, {"value", nullptr}},
       "invalid args `value` for command `irc_secret_set`: invalid type: null, expected a string"},
      {"irc_secret_get", Json{{"id", 7}},
       "invalid args `id` for command `irc_secret_get`: invalid type: integer `7`, expected a "
       "string"},
      {"irc_secret_delete", Json::array({"rede7"}),
       "invalid args `id` for command `irc_secret_delete`: command irc_secret_delete missing "
       "required key id"},
  };
  for (const auto& c : cases) {
    auto answer = call(c.name, c.payload);
    EXPECT_FALSE(answer.ok) << c.name;
    EXPECT_EQ(answer.value, c.error) << c.name;
  }
  // None of them wrote anything.
  EXPECT_TRUE(call("irc_secret_get", Json{{"id", "rede7"}}).value.is_null());
}

TEST_F(SecretCommandsTest, AVaultThatDoesNotAnswerHoldsUpNoOtherCommand) {
  ASSERT_TRUE(call("irc_secret_set", Json{{"id", "rede8"}, {"value", "antes"}}).ok);
  keyring_->pause();
  ASSERT_TRUE(keyring_->owns_the_service());
  // The vault's calls wait on the stopped service; the main thread goes on
  // answering at once, and the vault's calls answer in order when their time runs out.
  auto set = send("irc_secret_set", Json{{"id", "rede8"}, {"value", "depois"}});
  auto get = send("irc_secret_get", Json{{"id", "rede8"}});
  EXPECT_FALSE(set->answered());
  answers_.clear();
  ASSERT_TRUE(dispatch("app_platform"));
  ASSERT_EQ(answers_.size(), 1u);
  EXPECT_TRUE(answers_[0].ok);
  EXPECT_FALSE(get->answered());
  for (const auto& pending : {set, get}) {
    auto answer = pending->wait(std::chrono::seconds(20));
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->ok);
    EXPECT_EQ(answer->value, Json("cofre indisponível"));
  }
  keyring_->resume();
  EXPECT_EQ(call("irc_secret_get", Json{{"id", "rede8"}}).value, Json("antes"));
}

}  // namespace
}  // namespace kestu::host
