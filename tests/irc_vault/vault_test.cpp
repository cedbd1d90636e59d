// irc_secret_* against a real Secret Service (gnome-keyring-daemon on the
// test's own session bus), read back with secret-tool to prove the stored form.
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <vector>

#include "irc/registry.h"
#include "irc/vault/secrets.h"
#include "private_keyring.h"

namespace kestu::irc {
namespace {

using testing::PrivateKeyring;
using testing::run_process;

std::string repeat(const std::string& text, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

class VaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = PrivateKeyring::start();
    // Skip is handled before the assertion, so a machine without the daemon skips these tests
    // while a daemon that fails to start makes them fail. Either way SetUp returns here and the
    // test body does not run.
    if (started.outcome == PrivateKeyring::Outcome::Skip) GTEST_SKIP() << started.why;
    ASSERT_EQ(started.outcome, PrivateKeyring::Outcome::Ready) << started.why;
    keyring_ = std::move(started.keyring);
  }

  // What secret-tool finds under the stored form's attributes.
  static testing::ProcessResult lookup(const std::string& id) {
    // Goes around the code under test. secret-tool exits with 0 when it finds an item and with 1
    // when it finds none.
    return run_process({"secret-tool", "lookup", "service", "kestu-irc", "account", id});
  }

  // How many items carry service kestu-irc and account = id, whatever else
  // they carry.
  static std::size_t items_for(const std::string& id) {
    auto all =
        run_process({"secret-tool", "search", "--all", "service", "kestu-irc", "account", id});
    std::size_t items = 0;
    for (auto pos = all.out.find("label = "); pos != std::string::npos;
         pos = all.out.find("label = ", pos + 1)) {
      ++items;
    }
    return items;
  }

  // Stores an item as another client would: only the attributes given.
  static void store_with_tool(const std::vector<std::string>& attributes,
                              const std::string& secret) {
    std::vector<std::string> argv = {"secret-tool", "store", "--label=t"};
    argv.insert(argv.end(), attributes.begin(), attributes.end());
    ASSERT_EQ(run_process(argv, secret).exit_status, 0);
  }

  static std::optional<std::string> stored(const std::string& id) {
    // The result has two layers: an error, or an optional that is empty when nothing is stored. An
    // error is recorded as a test failure before nullopt is returned, so it cannot pass for
    // "nothing stored".
    auto secret = irc_secret_get(id);
    EXPECT_TRUE(secret.ok()) << secret.error();
    return secret.ok() ? *secret : std::nullopt;
  }

  std::unique_ptr<PrivateKeyring> keyring_;
};

TEST_F(VaultTest, SetGetOverwriteDelete) {
  EXPECT_EQ(stored("rede7"), std::nullopt);
  EXPECT_TRUE(irc_secret_delete("rede7").ok());

  ASSERT_TRUE(irc_secret_set("rede7", "primeira").ok());
  EXPECT_EQ(stored("rede7"), "primeira");
  ASSERT_TRUE(irc_secret_set("rede7", "segunda senha").ok());
  EXPECT_EQ(stored("rede7"), "segunda senha");
  auto found = lookup("rede7");
  EXPECT_EQ(found.exit_status, 0);
  EXPECT_EQ(found.out, "segunda senha");
  // One item per id: the overwrite replaced the first.
  auto all = run_process({"secret-tool", "search", "--all", "service", "kestu-irc"});
  EXPECT_EQ(all.out.find("primeira"), std::string::npos);
  EXPECT_EQ(items_for("rede7"), 1u) << all.out;
  EXPECT_NE(all.out.find("label = Kestu IRC: rede7"), std::string::npos) << all.out;

  // Ids are separate entries.
  ASSERT_TRUE(irc_secret_set("rede8", "outra").ok());
  ASSERT_TRUE(irc_secret_delete("rede7").ok());
  EXPECT_EQ(stored("rede7"), std::nullopt);
  EXPECT_EQ(lookup("rede7").exit_status, 1);
  EXPECT_EQ(stored("rede8"), "outra");
  EXPECT_TRUE(irc_secret_delete("rede7").ok());
}

TEST_F(VaultTest, EmptyValueReadsBackAsEmptyNotMissing) {
  ASSERT_TRUE(irc_secret_set("vazio", "").ok());
  // An optional that holds an empty string differs from nullopt, so this fails if an empty value
  // is taken for a missing one.
  EXPECT_EQ(stored("vazio"), std::string());
  EXPECT_EQ(lookup("vazio").exit_status, 0);
}

TEST_F(VaultTest, TextIsStoredAsUtf8Unchanged) {
  // Two-byte and four-byte characters, a quote, a backslash, a newline and a tab: any escaping,
  // trimming or conversion on the way would change the bytes.
  const std::string value = "p\xC3\xA4ss w\xC3\xB6rd \xF0\x9F\x98\x80 \"\\\n\t end";
  ASSERT_TRUE(irc_secret_set("texto", value).ok());
  EXPECT_EQ(stored("texto"), value);
  EXPECT_EQ(lookup("texto").out, value);
}

// 2560 bytes are 1280 UTF-16 units of two bytes each, so the size in UTF-8 does not decide. 1280
// euro signs take 3840 bytes in UTF-8 and fit, while 1281 ASCII letters do not. 639 emoji and two
// letters give 639 * 2 + 2 = 1280 units and fit; 640 emoji and one letter give 1281 and fail.
TEST_F(VaultTest, ValueLimitIs2560BytesOfUtf16) {
  const std::string grin = "\xF0\x9F\x98\x80";  // U+1F600: two UTF-16 units
  const std::string e_acute = "\xC3\xA9";       // one unit, two UTF-8 bytes
  const std::string euro = "\xE2\x82\xAC";      // one unit, three UTF-8 bytes
  struct Case {
    const char* name;
    std::string value;
    bool fits;
  } cases[] = {
      {"1280 ASCII", std::string(1280, 'a'), true},
      {"1281 ASCII", std::string(1281, 'a'), false},
      {"640 non-BMP", repeat(grin, 640), true},
      {"640 non-BMP and one ASCII", repeat(grin, 640) + "a", false},
      {"639 non-BMP and two ASCII", repeat(grin, 639) + "ab", true},
      {"1280 two-byte characters", repeat(e_acute, 1280), true},
      {"1281 two-byte characters", repeat(e_acute, 1281), false},
      {"1280 three-byte characters", repeat(euro, 1280), true},
      {"not UTF-8", "\xFF\xFE", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Writes a known value before each case, so a refused write can be told from one that stored
    // something, and a value accepted in an earlier case is not mistaken for this one's.
    ASSERT_TRUE(irc_secret_set("limite", "anterior").ok());
    auto set = irc_secret_set("limite", c.value);
    if (c.fits) {
      EXPECT_TRUE(set.ok()) << set.error();
      EXPECT_EQ(stored("limite"), c.value);
    } else {
      ASSERT_FALSE(set.ok());
      EXPECT_EQ(set.error(), kVaultWriteFailed);
      EXPECT_EQ(stored("limite"), "anterior");  // nothing was written
    }
  }
}

TEST_F(VaultTest, IdsThatBreakTheRuleFailOnAllThreeCommands) {
  // 64 characters is the longest id allowed; the list below has one of 65.
  ASSERT_TRUE(irc_secret_set(std::string(64, 'x'), "sessenta e quatro").ok());
  EXPECT_EQ(stored(std::string(64, 'x')), "sessenta e quatro");
  // The explicit length keeps the NUL inside the last id. Cut at the NUL it would read "a", which
  // is valid, so this case checks that the whole string is judged.
  const std::string bad_ids[] = {
      "",    std::string(65, 'x'),  "a b", " a", "a\tb", "r\xC3\xA9", "a/b",
      "a:b", std::string("a\0b", 3)};
  for (const auto& id : bad_ids) {
    SCOPED_TRACE("id \"" + id + "\"");
    // The three commands run before the first assertion, so a fatal failure in one does not keep
    // the others from being tried on this id.
    auto set = irc_secret_set(id, "v");
    auto get = irc_secret_get(id);
    auto del = irc_secret_delete(id);
    ASSERT_FALSE(set.ok());
    ASSERT_FALSE(get.ok());
    ASSERT_FALSE(del.ok());
    EXPECT_EQ(set.error(), kIdInvalid);
    EXPECT_EQ(get.error(), kIdInvalid);
    EXPECT_EQ(del.error(), kIdInvalid);
  }
  // Nothing reached the vault: the one valid item is all there is.
  auto all = run_process({"secret-tool", "search", "--all", "service", "kestu-irc"});
  // The inner search finds the label of the valid item, and the outer one looks for a second label
  // after it.
  EXPECT_EQ(all.out.find("label = ", all.out.find("label = ") + 1), std::string::npos) << all.out;
}

// A locked vault is neither "nothing stored" nor an unlock prompt: each
// command fails with its own text, also for an id that has no item, since an
// empty search of a locked vault proves nothing.
TEST_F(VaultTest, LockedCollectionFailsInsteadOfAnsweringMissing) {
  // Stored before the lock, so there is a real value that the failing commands could damage.
  ASSERT_TRUE(irc_secret_set("trancada", "guardada").ok());
  ASSERT_EQ(keyring_->lock_default_collection(), "");

  auto get = irc_secret_get("trancada");
  ASSERT_FALSE(get.ok());
  EXPECT_EQ(get.error(), kVaultReadFailed);
  auto set = irc_secret_set("trancada", "nova");
  ASSERT_FALSE(set.ok());
  EXPECT_EQ(set.error(), kVaultWriteFailed);
  auto del = irc_secret_delete("trancada");
  ASSERT_FALSE(del.ok());
  EXPECT_EQ(del.error(), kVaultDeleteFailed);
  auto none = irc_secret_get("nunca");
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error(), kVaultReadFailed);
  auto none_deleted = irc_secret_delete("nunca");
  ASSERT_FALSE(none_deleted.ok());
  EXPECT_EQ(none_deleted.error(), kVaultDeleteFailed);
  // Nothing was lost: after unlocking the value is still there.
  ASSERT_EQ(keyring_->unlock_default_collection(), "");
  EXPECT_EQ(stored("trancada"), "guardada");
  // The same delete failed while the vault was locked, so the lock was the cause and not the
  // missing item.
  EXPECT_TRUE(irc_secret_delete("nunca").ok());
}

// The stored form is shared with anything else that knows it.
TEST_F(VaultTest, ReadsWhatAnotherProgramStoredUnderTheSameForm) {
  auto stored_by_tool =
      run_process({"secret-tool", "store", "--label=outro", "xdg:schema", "org.kestu.Credential",
                   "service", "kestu-irc", "account", "externa"},
                  "de fora");
  ASSERT_EQ(stored_by_tool.exit_status, 0);
  EXPECT_EQ(stored("externa"), "de fora");
  // Deleting finds the foreign item too, and the lookup after it confirms that it is gone.
  EXPECT_TRUE(irc_secret_delete("externa").ok());
  EXPECT_EQ(lookup("externa").exit_status, 1);
}

// A backup restored, another client or an earlier build: the item has the
// two documented attributes and no schema name of ours, or more attributes.
TEST_F(VaultTest, ItemsWithTheTwoAttributesAreFoundReplacedAndDeleted) {
  store_with_tool({"service", "kestu-irc", "account", "rede9"}, "de fora");
  EXPECT_EQ(stored("rede9"), "de fora");

  store_with_tool({"service", "kestu-irc", "account", "rede9", "origem", "backup"}, "antiga");
  ASSERT_TRUE(irc_secret_set("rede9", "nova").ok());
  EXPECT_EQ(items_for("rede9"), 1u);
  EXPECT_EQ(stored("rede9"), "nova");
  EXPECT_EQ(lookup("rede9").out, "nova");

  // Three items of one id: another client's, a backup's with one attribute
  // more, and the stored form of earlier builds.
  store_with_tool({"service", "kestu-irc", "account", "rede11"}, "de fora");
  store_with_tool({"service", "kestu-irc", "account", "rede11", "origem", "backup"}, "antiga");
  store_with_tool(
      {"xdg:schema", "org.kestu.Credential", "service", "kestu-irc", "account", "rede11"},
      "anterior");
  store_with_tool({"service", "kestu-irc", "account", "rede10"}, "vizinha");
  ASSERT_EQ(items_for("rede11"), 3u);
  ASSERT_TRUE(irc_secret_delete("rede11").ok());
  EXPECT_EQ(items_for("rede11"), 0u);
  EXPECT_EQ(stored("rede11"), std::nullopt);
  EXPECT_EQ(stored("rede10"), "vizinha");  // only the id's own items went
}

// A Secret Service that is on the bus but answers nothing: every command
// answers its failure text after a short bound, not after D-Bus's 25 s per
// call. The wait below only keeps a hang from holding the test.
TEST_F(VaultTest, ServiceThatDoesNotAnswerFailsWithinTheBound) {
  ASSERT_TRUE(irc_secret_set("parada", "antes").ok());
  keyring_->pause();
  struct Answers {
    Status set;
    Result<std::optional<std::string>> get;
    Status del;
  };
  auto answers = std::async(std::launch::async, [] {
    return Answers{irc_secret_set("parada", "durante"), irc_secret_get("parada"),
                   irc_secret_delete("parada")};
  });
  const bool answered = answers.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  const bool still_ours = keyring_->owns_the_service();
  keyring_->resume();
  ASSERT_TRUE(answered) << "a command waited on the stopped Secret Service";
  ASSERT_TRUE(still_ours) << "the stopped keyring is no longer the Secret Service on the bus";
  auto got = answers.get();
  auto text = [](const auto& answer) {
    return answer.ok() ? std::string("success") : answer.error();
  };
  EXPECT_EQ(text(got.set), kVaultUnavailable);
  EXPECT_EQ(text(got.get), kVaultUnavailable);
  EXPECT_EQ(text(got.del), kVaultUnavailable);
  // Once it answers again nothing was lost and nothing is stuck.
  EXPECT_EQ(stored("parada"), "antes");
  ASSERT_TRUE(irc_secret_set("parada", "depois").ok());
  EXPECT_EQ(stored("parada"), "depois");
}

TEST_F(VaultTest, SecretThatIsNotUtf8TextFailsToRead) {
  // Written through libsecret directly, because irc_secret_set refuses values that are not UTF-8.
  // The entry with a null name ends the attribute list.
  static const SecretSchema schema = {"org.kestu.Credential",
                                      SECRET_SCHEMA_NONE,
                                      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}}};
  // The length is given because the value contains a NUL. The byte FF cannot occur in UTF-8, so
  // the value cannot be returned as text.
  SecretValue* bytes = secret_value_new("\xFF\x00\xFE", 3, "application/octet-stream");
  GError* error = nullptr;
  const bool written = secret_password_store_binary_sync(
      &schema, SECRET_COLLECTION_DEFAULT, "binário", bytes, nullptr, &error, "service", "kestu-irc",
      "account", "binaria", nullptr);
  // Released before the assertion, which leaves the function when it fails.
  secret_value_unref(bytes);
  ASSERT_TRUE(written) << (error ? error->message : "");
  auto get = irc_secret_get("binaria");
  ASSERT_FALSE(get.ok());
  EXPECT_EQ(get.error(), kVaultReadFailed);
  // Deleting succeeds although reading fails, so an unreadable item can still be removed.
  EXPECT_TRUE(irc_secret_delete("binaria").ok());
}

TEST(Utf16Length, CountsSurrogatePairsAsTwo) {
  EXPECT_EQ(utf16_length(""), 0u);
  EXPECT_EQ(utf16_length("abc"), 3u);
  // Five bytes, but two characters of one unit each.
  EXPECT_EQ(utf16_length("\xC3\xA9\xE2\x82\xAC"), 2u);
  EXPECT_EQ(utf16_length("\xF0\x9F\x98\x80"), 2u);
  EXPECT_EQ(utf16_length("\xED\xA0\x80"), std::nullopt);  // a surrogate in UTF-8
  EXPECT_EQ(utf16_length("\xF0\x9F\x98"), std::nullopt);  // truncated
}

// Without a bus there is no vault. The child process starts afresh, so no
// connection of another test is reused.
TEST(VaultUnavailable, NoSessionBusGivesCofreIndisponivel) {
  // In this style the child runs the test program again from the start instead of continuing a
  // copy of this process, which may already hold a bus connection.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child points the bus address at a path that does not exist before its first vault call,
  // since GLib reads the address when it connects. Its exit code is the number of wrong answers,
  // so 0 means that each call failed with the expected text, and "checked" on standard error
  // proves that it got to the end.
  EXPECT_EXIT(
      {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kestu-test-bus", 1);
        int wrong = 0;
        auto expect = [&](bool ok, const std::string& got, const char* want) {
          // An unexpected success counts as wrong too, whatever the text.
          if (ok || got != want) {
            std::fprintf(stderr, "got \"%s\", want \"%s\"\n", ok ? "success" : got.c_str(), want);
            ++wrong;
          }
        };
        auto set = irc_secret_set("rede7", "v");
        expect(set.ok(), set.ok() ? "" : set.error(), kVaultUnavailable);
        auto get = irc_secret_get("rede7");
        expect(get.ok(), get.ok() ? "" : get.error(), kVaultUnavailable);
        auto del = irc_secret_delete("rede7");
        expect(del.ok(), del.ok() ? "" : del.error(), kVaultUnavailable);
        // The id is checked before the vault is asked for.
        auto bad = irc_secret_get("a b");
        expect(bad.ok(), bad.ok() ? "" : bad.error(), kIdInvalid);
        std::fprintf(stderr, "checked\n");
        std::_Exit(wrong);
      },
      ::testing::ExitedWithCode(0), "checked");
}

}  // namespace
}  // namespace kestu::irc
