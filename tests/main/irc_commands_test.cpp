// irc_connect, irc_send and irc_close through the dispatcher and the bridge,
// without a network: argument decoding, its order against the body's checks,
// and the `allowed` reader fed from the message's own text. No request here
// passes the allowlist, so nothing is ever resolved or connected.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "irc_fixture.h"

namespace kestu::host {
namespace {

using shell::Json;

const Json kNoMatch = Json::array({{{"host", "irc.test"}, {"port", 1}, {"tls", false}}});

class IrcCommandsTest : public testing::IrcFixture {};

TEST_F(IrcCommandsTest, PortOutOfRangeIsRecognisedThenRejectedByItsTask) {
  start();
  testing::AnswerBox box;
  const Json allowed = Json::array({{{"host", "irc.test"}, {"port", 70000}, {"tls", false}}});
  EXPECT_TRUE(call(
      "irc_connect",
      {{"id", "net"}, {"host", "irc.test"}, {"port", 70000}, {"tls", false}, {"allowed", allowed}},
      box));
  auto answer = box.wait(1);
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.value,
            "invalid args `port` for command `irc_connect`: invalid value: integer `70000`, "
            "expected u16");
  // Decoded and answered by the task, not by the dispatcher's caller.
  EXPECT_NE(box.thread_of(1), std::this_thread::get_id());
  EXPECT_EQ(irc().size(), 0u);
}

TEST_F(IrcCommandsTest, ConnectFirstFailingArgumentThenFirstFailingCheckDecides) {
  start();
  const std::string pre = "invalid args `";
  struct Case {
    Json payload;
    std::string error;
  } cases[] = {
      {Json::object(), pre + "id` for command `irc_connect`: command irc_connect missing "
                             "required key id"},
      // Everything after id is wrong as well; id decides.
      {{{"id", 5}, {"port", 70000}, {"tls", 1}},
       pre + "id` for command `irc_connect`: invalid type: integer `5`, expected a string"},
      // A bad id is the body's to judge, after every argument has decoded.
      {{{"id", "bad id"}, {"port", 0}, {"allowed", 5}},
       pre + "host` for command `irc_connect`: command irc_connect missing required key host"},
      {{{"id", "a"}, {"host", "irc.test"}, {"port", -1}, {"tls", 1}},
       pre + "port` for command `irc_connect`: invalid value: integer `-1`, expected u16"},
      {{{"id", "a"}, {"host", "irc.test"}, {"port", 6667.0}, {"tls", false}},
       pre + "port` for command `irc_connect`: invalid type: floating point `6667.0`, expected "
             "u16"},
      {{{"id", "a"}, {"host", "irc.test"}, {"port", "6667"}, {"tls", false}},
       pre + "port` for command `irc_connect`: invalid type: string \"6667\", expected u16"},
      {{{"id", "a"}, {"host", "irc.test"}, {"port", 6667}, {"tls", 1}, {"allowed", 5}},
       pre + "tls` for command `irc_connect`: invalid type: integer `1`, expected a boolean"},
      {{{"id", "bad id"}, {"host", "irc.test"}, {"port", 0}, {"tls", false}},
       pre + "allowed` for command `irc_connect`: command irc_connect missing required key "
             "allowed"},
      {{{"id", "a"},
        {"host", "irc.test"},
        {"port", 6667},
        {"tls", false},
        {"allowed", Json::object()}},
       pre + "allowed` for command `irc_connect`: invalid type: map, expected a sequence"},
      {{{"id", "a"},
        {"host", "irc.test"},
        {"port", 6667},
        {"tls", false},
        {"allowed", Json::array({Json::array({"irc.test", 6667})})}},
       pre + "allowed` for command `irc_connect`: invalid length 2, expected struct Permitido "
             "with 3 elements"},
      // Decoded: the body's checks in their order, its texts unchanged.
      {{{"id", "bad id"},
        {"host", "localhost"},
        {"port", 0},
        {"tls", false},
        {"allowed", kNoMatch}},
       "id inválido"},
      {{{"id", "a"}, {"host", "localhost"}, {"port", 0}, {"tls", false}, {"allowed", kNoMatch}},
       "porta inválida"},
      {{{"id", "a"}, {"host", "LocalHost."}, {"port", 6667}, {"tls", false}, {"allowed", kNoMatch}},
       "host bloqueado"},
      {{{"id", "a"}, {"host", "irc.test"}, {"port", 6667}, {"tls", false}, {"allowed", kNoMatch}},
       "rede não autorizada"},
  };
  for (const auto& c : cases) {
    testing::AnswerBox box;
    ASSERT_TRUE(call("irc_connect", c.payload, box)) << c.payload;
    auto answer = box.wait(1);
    EXPECT_FALSE(answer.ok) << c.payload;
    EXPECT_EQ(answer.value, c.error) << c.payload;
    EXPECT_EQ(irc().size(), 0u);
  }
}

TEST_F(IrcCommandsTest, AllowedIsReadFromTheMessageText) {
  start();
  const std::string head = R"({"id":"a","host":"irc.test","port":6667,"tls":false,)";
  const std::string duplicate_host =
      "invalid args `allowed` for command `irc_connect`: duplicate field `host`";
  struct Case {
    std::string payload_text;
    std::string error;
  } cases[] = {
      {head + R"("allowed":[{"host":"irc.test","host":"x","port":6667,"tls":false}]})",
       duplicate_host},
      // A key written with an escape is the same key.
      {head + R"("allowed":[{"host":"irc.test","port":1,"tls":false,"ho\u0073t":"x"}]})",
       duplicate_host},
      // Spaces and line breaks anywhere; the fault in the second record.
      {head + "\n  \"allowed\" :\t[ [\"irc.test\", 1, false] ,\n"
              R"( {"tls":false, "port":1, "tls":true, "host":"irc.test"} ] })",
       "invalid args `allowed` for command `irc_connect`: duplicate field `tls`"},
      // The first fault in reading order decides, before the merged value would.
      {head + R"("allowed":[{"tls":1,"host":5}]})",
       "invalid args `allowed` for command `irc_connect`: invalid type: integer `1`, expected a "
       "boolean"},
      // Of "allowed" given twice the last counts, in the text as in the value.
      {head + R"("allowed":5,"allowed":[]})", "rede não autorizada"},
      {head + R"("allowed":[],"allowed":[{"host":"a","port":1,"port":2,"tls":true}]})",
       "invalid args `allowed` for command `irc_connect`: duplicate field `port`"},
      {head + R"("allow\u0065d":[{"host":"a","host":"b","port":1,"tls":true}]})", duplicate_host},
      // Other keys of a record are skipped whole, nested keys included.
      {head + R"("allowed":[{"x":{"host":1,"host":2},"host":"irc.test","port":1,"tls":false}]})",
       "rede não autorizada"},
  };
  for (const auto& c : cases) {
    auto answer = ask("irc_connect", c.payload_text);
    EXPECT_FALSE(answer.ok) << c.payload_text;
    EXPECT_EQ(answer.value, c.error) << c.payload_text;
  }
  EXPECT_EQ(irc().size(), 0u);
}

TEST_F(IrcCommandsTest, OfAPayloadGivenTwiceTheLastIsRead) {
  start();
  const std::string key = Json(builder_.invoke_key()).dump();
  const std::string bad = R"({"id":"a","host":"irc.test","port":6667,"tls":false,)"
                          R"("allowed":[{"host":"a","host":"b","port":1,"tls":true}]})";
  const std::string good = R"({"id":"a","host":"irc.test","port":6667,"tls":false,)"
                           R"("allowed":[]})";
  main_->deliver_message(R"({"key":)" + key + R"(,"cmd":"irc_connect","payload":)" + good +
                         R"(,"payload":)" + bad + "}");
  ASSERT_TRUE(main_->wait_for_answers(1, testing::kDeadline));
  main_->deliver_message(R"({"payload":)" + bad + R"(,"key":)" + key +
                         R"(,"cmd":"irc_connect","payload":)" + good + "}");
  ASSERT_TRUE(main_->wait_for_answers(2, testing::kDeadline));
  auto answers = main_->answers();
  EXPECT_EQ(answers[0].value,
            "invalid args `allowed` for command `irc_connect`: duplicate field `host`");
  EXPECT_EQ(answers[1].value, "rede não autorizada");
}

TEST_F(IrcCommandsTest, SendAndCloseDecodeThenQueue) {
  start();
  struct Case {
    const char* cmd;
    Json payload;
    bool ok;
    Json value;
  } cases[] = {
      // line is not looked at once id fails.
      {"irc_send", Json::object(), false,
       "invalid args `id` for command `irc_send`: command irc_send missing required key id"},
      {"irc_send",
       {{"line", 5}},
       false,
       "invalid args `id` for command `irc_send`: command irc_send missing required key id"},
      {"irc_send",
       {{"id", 5}, {"line", "PING"}},
       false,
       "invalid args `id` for command `irc_send`: invalid type: integer `5`, expected a string"},
      {"irc_send",
       {{"id", "net"}},
       false,
       "invalid args `line` for command `irc_send`: command irc_send missing required key line"},
      {"irc_send", {{"id", "net"}, {"line", "\r\n\0"}}, false, "linha vazia"},
      {"irc_send", {{"id", "net"}, {"line", "PING x"}}, false, "conexão não encontrada"},
      {"irc_close", Json::object(), false,
       "invalid args `id` for command `irc_close`: command irc_close missing required key id"},
      {"irc_close", {{"id", "net"}}, true, nullptr},
  };
  for (const auto& c : cases) {
    // Synchronous: answered before the bridge returns.
    main_->clear_records();
    post(c.cmd, c.payload);
    auto answers = main_->answers();
    ASSERT_EQ(answers.size(), 1u) << c.cmd << " " << c.payload;
    EXPECT_EQ(answers[0].ok, c.ok) << c.cmd << " " << c.payload;
    EXPECT_EQ(answers[0].value, c.value) << c.cmd << " " << c.payload;
  }
}

}  // namespace
}  // namespace kestu::host
