/*
 * Tests the host's commands from the inside out: the name matcher alone, the table that gives each
 * command its arguments and the thread it runs on, then dispatch_command on a started host. A true
 * result from dispatch means the name was recognised, even when the arguments are then rejected;
 * the outcome itself arrives through the reply and is read from answers_. A false result releases
 * the call, and the last test follows such a call through the bridge to the shell's own answer.
 */
#include "main/dispatcher.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "host_fixture.h"
#include "main/command_table.h"
#include "main/platform.h"

namespace kestu::host {
namespace {

using shell::Json;

TEST(MatchCommand, EveryTableNameFindsItsOwnRow) {
  const auto& table = command_table();
  for (std::size_t i = 0; i < table.size(); ++i) {
    auto id = match_command(table[i].name);
    ASSERT_TRUE(id.has_value()) << table[i].name;
    // A CommandId is the index of its row, so the enum and the table must keep the same order. The
    // table test below relies on this when it indexes by CommandId::IrcConnect.
    EXPECT_EQ(static_cast<std::size_t>(*id), i) << table[i].name;
  }
}

TEST(MatchCommand, OnlyExactNames) {
  // Near misses: other case, a space at either end, one character short or long, a hyphen for an
  // underscore. The last differs from a real name in its final byte alone, so a match on length
  // and prefix would not pass.
  const char* not_commands[] = {
      "IRC_SEND",
      "Irc_send",
      "irc_send ",
      " irc_send",
      "irc_sen",
      "irc_sendx",
      "",
      "a",
      "irc_sec",
      "set_close_to_tray ",
      "app-platform",
      "take_deep_link",
      "irc_secret_deletex",
      "get_autostarT",
  };
  for (const char* name : not_commands) EXPECT_FALSE(match_command(name)) << '"' << name << '"';
}

TEST(MatchCommand, NoNameOfSixteenBytesOrOutsideEightToSeventeen) {
  // Hand-written names of exactly 16 bytes, some of them a real name cut short: set_close_to_tray
  // has 17 and loses its last letter here.
  std::vector<std::string> names = {std::string(16, 'x'), "irc_secret_delet", "set_close_to_tra",
                                    "take_deep_linkss", "irc_secret_getxx"};
  for (const auto& row : command_table()) {
    std::string name(row.name);
    // Cut to at most 7 bytes, below the shortest length a command has: irc_send becomes irc_sen.
    names.push_back(name.substr(0, std::min<std::size_t>(name.size(), 7)));
    // Padded past 17 bytes: irc_send has 8 and gets 10 underscores, a 17-byte name gets 1, both
    // ending at 18. The min keeps the unsigned subtraction from wrapping if a name were longer.
    names.push_back(name + std::string(18 - std::min<std::size_t>(name.size(), 17), '_'));
  }
  for (const auto& name : names) {
    // Checks the test's own input: a miscounted name in the list stops here instead of passing for
    // the wrong reason.
    ASSERT_TRUE(name.size() < 8 || name.size() == 16 || name.size() > 17) << name;
    EXPECT_FALSE(match_command(name)) << name;
  }
}

TEST(CommandTable, TwelveRowsWithTheirArguments) {
  const auto& table = command_table();
  ASSERT_EQ(table.size(), 12u);
  const auto& connect = table[static_cast<std::size_t>(CommandId::IrcConnect)];
  EXPECT_EQ(connect.runs, Runs::AsyncTask);
  ASSERT_EQ(connect.args.size(), 5u);
  // The order is part of the contract, since arguments are decoded in it and the first that fails
  // decides the error.
  const char* keys[] = {"id", "host", "port", "tls", "allowed"};
  const ArgType types[] = {ArgType::Text, ArgType::Text, ArgType::U16, ArgType::Boolean,
                           ArgType::AllowedList};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(connect.args[i].key, keys[i]);
    EXPECT_EQ(connect.args[i].type, types[i]);
  }
  // The vault's rows run in order on its own thread; every other row but
  // irc_connect in the call, on the main thread.
  for (const auto& row : table) {
    // Checked above as AsyncTask; the prefix rule below would expect MainThread of it.
    if (row.name == "irc_connect") continue;
    const bool vault = row.name.starts_with("irc_secret_");
    EXPECT_EQ(row.runs, vault ? Runs::VaultWorker : Runs::MainThread) << row.name;
  }
}

class DispatcherTest : public testing::HostFixture {};

TEST_F(DispatcherTest, AppPlatformAnswersTheBuildTarget) {
  start();
  ASSERT_TRUE(dispatch("app_platform"));
  // The answer is there as soon as dispatch returns, without running the main loop, because this
  // command runs within the call.
  ASSERT_EQ(answers_.size(), 1u);
  EXPECT_TRUE(answers_[0].ok);
  EXPECT_EQ(answers_[0].value, "linux-x86_64");
  EXPECT_STREQ(kPlatformText, "linux-x86_64");
}

TEST_F(DispatcherTest, ExtraKeysAndOtherPayloadsAreIgnoredByCommandsWithoutArguments) {
  start();
  // An object with unknown keys, a null and an array. Nothing is decoded for these two commands,
  // so even an ill-typed "on" does no harm.
  for (Json payload : {Json{{"x", 1}, {"on", "yes"}}, Json(nullptr), Json::array({1, 2})}) {
    answers_.clear();
    ASSERT_TRUE(dispatch("app_platform", payload));
    ASSERT_TRUE(dispatch("get_autostart", payload));
    ASSERT_EQ(answers_.size(), 2u);
    EXPECT_EQ(answers_[0].value, "linux-x86_64");
    EXPECT_TRUE(answers_[1].ok);
    EXPECT_EQ(answers_[1].value, false);
  }
}

TEST_F(DispatcherTest, SetCloseToTrayRejectsNonBooleansAndKeepsTheFlag) {
  start();
  struct Case {
    Json payload;
    const char* error;
  } cases[] = {
      {Json{{"on", 1}},
       "invalid args `on` for command `set_close_to_tray`: invalid type: integer `1`, expected a "
       "boolean"},
      {Json{{"on", "false"}},
       "invalid args `on` for command `set_close_to_tray`: invalid type: string \"false\", "
       "expected a boolean"},
      {Json::object(),
       "invalid args `on` for command `set_close_to_tray`: command set_close_to_tray missing "
       "required key on"},
  };
  for (const auto& c : cases) {
    answers_.clear();
    ASSERT_TRUE(dispatch("set_close_to_tray", c.payload));
    ASSERT_EQ(answers_.size(), 1u);
    EXPECT_FALSE(answers_[0].ok);
    EXPECT_EQ(answers_[0].value, c.error);
    // SetUp() stored true, so this shows that a rejected call left the flag alone; neither 1 nor
    // "false" is converted to a boolean.
    EXPECT_TRUE(CLOSE_TO_TRAY.load());
  }
  answers_.clear();
  ASSERT_TRUE(dispatch("set_close_to_tray", Json{{"on", false}}));
  ASSERT_EQ(answers_.size(), 1u);
  EXPECT_TRUE(answers_[0].ok);
  // A command without a result answers null, with ok set.
  EXPECT_EQ(answers_[0].value, nullptr);
  EXPECT_FALSE(CLOSE_TO_TRAY.load());
}

TEST_F(DispatcherTest, BytesPayloadIsRejectedForTheFirstArgument) {
  start();
  ASSERT_TRUE(dispatch("set_autostart", shell::Bytes{1, 2, 3}));
  ASSERT_EQ(answers_.size(), 1u);
  EXPECT_EQ(answers_[0].value,
            "invalid args `on` for command `set_autostart`: command set_autostart expected a "
            "value for key on but the IPC call used a bytes payload");
  // Nothing ran: no entry was written.
  EXPECT_FALSE(std::filesystem::exists(autostart_folder_ / "Kestu.desktop"));
}

TEST_F(DispatcherTest, SetAutostartSwitchesTheEntry) {
  start();
  ASSERT_TRUE(dispatch("set_autostart", Json{{"on", true}}));
  ASSERT_TRUE(dispatch("get_autostart"));
  ASSERT_TRUE(dispatch("set_autostart", Json{{"on", false}}));
  ASSERT_TRUE(dispatch("get_autostart"));
  // Answers stand in call order, so each get_autostart shows the effect of the set_autostart just
  // before it.
  ASSERT_EQ(answers_.size(), 4u);
  EXPECT_EQ(answers_[0].value, nullptr);
  EXPECT_EQ(answers_[1].value, true);
  EXPECT_EQ(answers_[2].value, nullptr);
  EXPECT_EQ(answers_[3].value, false);
}

TEST_F(DispatcherTest, SetAutostartPassesTheFacilityErrorOn) {
  // The entry's folder sits below a regular file: it can never be made.
  auto blocker = autostart_folder_ / "file";
  // The temporary stream closes at the end of this statement, so the file exists before the host
  // starts.
  std::ofstream(blocker) << "x";
  // Must be changed before start(), which hands the path to the autostart facility.
  autostart_folder_ = blocker / "autostart";
  start();
  ASSERT_TRUE(dispatch("set_autostart", Json{{"on", true}}));
  ASSERT_TRUE(dispatch("get_autostart"));
  ASSERT_EQ(answers_.size(), 2u);
  EXPECT_FALSE(answers_[0].ok);
  EXPECT_NE(answers_[0].value.get<std::string>().find("Not a directory"), std::string::npos)
      << answers_[0].value;
  EXPECT_TRUE(answers_[1].ok);
  // Reading the state is no error here: an entry that cannot exist counts as switched off.
  EXPECT_EQ(answers_[1].value, false);
}

TEST_F(DispatcherTest, NamesThatAreNotHostCommandsAreReleased) {
  start();
  for (const char* name : {"IRC_SEND", "irc_send ", "app_platform ", "nope"}) {
    EXPECT_FALSE(dispatch(name)) << name;
  }
  // Whether a released call leaves an answer is left open; it just may not be a success.
  for (const auto& answer : answers_) EXPECT_FALSE(answer.ok);
}

TEST_F(DispatcherTest, TheShellAnswersNotFoundForAReleasedCall) {
  start();
  // Drops what start-up recorded, so the two answers counted below belong to these two messages.
  main_->clear_records();
  main_->deliver_message(
      Json{{"key", builder_.invoke_key()}, {"cmd", "App_platform"}, {"payload", {}}}.dump());
  main_->deliver_message(
      Json{{"key", builder_.invoke_key()}, {"cmd", "app_platform"}, {"payload", {}}}.dump());
  backend_->run_pending();
  auto answers = main_->answers();
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_FALSE(answers[0].ok);
  // The name is given back as it was sent, capital letter included.
  EXPECT_EQ(answers[0].value, "Command App_platform not found");
  EXPECT_TRUE(answers[1].ok);
  EXPECT_EQ(answers[1].value, "linux-x86_64");
}

}  // namespace
}  // namespace kestu::host
