/*
 * Runs a shell on the test backend, delivers messages to its windows as a page would, and checks
 * the answers that come back. A message passes the key and shape checks, then the access table,
 * and only then goes to a facility, a window or app command, or the program's handler. Refusals at
 * each stage have their own text, so the expected strings show where a call stopped. Tests that
 * need another handler, facility or hook set it on a fresh builder before starting again. The
 * closing tests cover the rule that sorts page addresses into local and remote.
 */
#include "shell/bridge.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>

#include "shell_fixture.h"

namespace kestu::shell::test {
namespace {

// Records what reached the program's command handler.
class BridgeTest : public ShellFixture {
 protected:
  // The handler is set before start(), so each test begins with a running shell that answers
  // app_platform, throws on explode and releases other names by returning false.
  void SetUp() override {
    builder_.set_command_handler([this](Invoke call) {
      ++handled_;
      last_ = call.name;
      last_origin_ = call.origin;
      // Thrown after the fields above are written, so a failed call is still recorded.
      if (call.name == "explode") throw std::runtime_error("no memory for the answer");
      if (call.name != "app_platform") return false;
      call.reply.resolve("linux-x86_64");
      return true;
    });
    start();
  }
  // Counts calls that were answered, released or ended in a throw. Zero therefore means the bridge
  // refused before the program saw anything.
  int handled_ = 0;
  std::string last_;
  CallOrigin last_origin_;
};

class EchoFacility final : public Facility {
 public:
  std::string_view name() const override { return "echo"; }
  Status initialize(App&, const Json&) override { return {}; }
  // The command arrives without its prefix and group: "plugin:echo|say" comes in as "say".
  // Returning false makes the bridge answer "not found".
  bool handle_command(App&, std::string_view command, Invoke& call) override {
    if (command != "say") return false;
    call.reply.resolve(std::get<Json>(call.payload));
    return true;
  }
};

TEST_F(BridgeTest, LocalCallReachesTheHandlerAndGetsItsAnswer) {
  auto answer = call(message("app_platform"));
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.value, "linux-x86_64");
  EXPECT_EQ(last_origin_.kind, OriginKind::Local);
  EXPECT_EQ(last_origin_.url, "kestu://localhost/index.html");
}

// The bridge runs inside the web view's signal: a handler's throw must end
// as the call's rejection, not the process.
TEST_F(BridgeTest, AHandlerThatThrowsIsRejectedAndTheBridgeGoesOn) {
  auto answer = call(message("explode"));
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.value, "the command failed: no memory for the answer");
  EXPECT_TRUE(call(message("app_platform")).ok);
}

TEST_F(BridgeTest, WrongOrMissingKeyIsRefusedAndNothingRuns) {
  std::string wrong = key_;
  // Swaps the first character for a different one, 'a' to 'b' and anything else to 'a', so the key
  // keeps its length but can't match by chance.
  wrong[0] = wrong[0] == 'a' ? 'b' : 'a';
  // Covers a key of the right length, an empty one, one with a character too many, none, and a
  // number. The last text is joined by hand because a Json object holds one value per name and
  // could not write "key" twice.
  const std::string cases[] = {
      message("app_platform", Json::object(), wrong),
      message("app_platform", Json::object(), ""),
      message("app_platform", Json::object(), key_ + "x"),
      Json{{"cmd", "app_platform"}, {"payload", Json::object()}}.dump(),
      Json{{"key", 12}, {"cmd", "app_platform"}}.dump(),
      message("plugin:window|minimize", Json::object(), wrong),
      // The relay writes its key first; a key the page wrote after it is the
      // one judged, so a page never borrows the relay's.
      "{\"key\":\"" + key_ + "\",\"id\":1,\"cmd\":\"app_platform\",\"key\":\"" + wrong + "\"}",
  };
  for (const auto& text : cases) {
    auto answer = call(text);
    EXPECT_FALSE(answer.ok) << text;
    EXPECT_EQ(answer.value, "invalid invoke key") << text;
  }
  EXPECT_EQ(handled_, 0);
  // One of the cases asked to minimize; the window's state shows that the refusal came before the
  // action.
  EXPECT_FALSE(*main_->is_minimized());
}

TEST_F(BridgeTest, MalformedMessagesAreRefused) {
  // The first three carry no key and still get this answer, not the key one: the text must be an
  // object before its key is judged. The rest have the right key but a missing or non-string cmd,
  // or bytes that are not a base64 string.
  for (const std::string& text :
       {std::string("not json"), std::string("[1,2]"), std::string("\"text\""),
        Json{{"key", key_}}.dump(), Json{{"key", key_}, {"cmd", 5}}.dump(),
        Json{{"key", key_}, {"cmd", "app_platform"}, {"bytes", "not base64!"}}.dump(),
        Json{{"key", key_}, {"cmd", "app_platform"}, {"bytes", 3}}.dump()}) {
    auto answer = call(text);
    EXPECT_FALSE(answer.ok) << text;
    EXPECT_EQ(answer.value, "invalid bridge message") << text;
  }
  EXPECT_EQ(handled_, 0);
}

TEST_F(BridgeTest, RawBytesReachTheHandlerDecoded) {
  Bytes got;
  builder_ = Builder();
  // Holds the local by reference, so calls may only be made while this test's body runs.
  builder_.set_command_handler([&](Invoke call) {
    // Throws if the payload arrived as JSON, which would turn the answer into a rejection and fail
    // the test.
    got = std::get<Bytes>(call.payload);
    call.reply.resolve(nullptr);
    return true;
  });
  start();
  auto answer = call(Json{{"key", key_}, {"cmd", "upload"}, {"bytes", "AAEC/w=="}}.dump());
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(got, (Bytes{0x00, 0x01, 0x02, 0xFF}));
}

TEST_F(BridgeTest, RemotePagesAreRefusedEveryCommand) {
  for (const char* url : {"https://example.com/", "kestu://localhost.evil.com/",
                          "kestu://other/index.html", "about:blank", ""}) {
    // Navigating changes the address the next calls are judged by; the window and its key stay the
    // same.
    main_->navigate(url);
    for (const char* cmd : {"app_platform", "take_deep_links", "plugin:window|close",
                            "plugin:app|version", "anything"}) {
      auto answer = call(message(cmd));
      EXPECT_FALSE(answer.ok);
      // Known, unknown and own commands get the same refusal, so a remote page can't tell which
      // names exist. Own commands need no table entry from a local page, but do not pass here.
      EXPECT_EQ(answer.value, std::string("Command ") + cmd + " not allowed by ACL") << url;
    }
  }
  EXPECT_EQ(handled_, 0);
  // plugin:window|close was among the refused commands, so the window must still be there.
  EXPECT_FALSE(main_->destroyed());
}

TEST_F(BridgeTest, UnknownNamesAreNotFound) {
  auto answer = call(message("no_such_command"));
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.value, "Command no_such_command not found");
  EXPECT_EQ(handled_, 1);  // the handler saw it and released it
  // Granted by the table, but no group or command answers to them.
  for (const char* cmd : {"plugin:nothing|x", "plugin:menu|new"}) {
    answer = call(message(cmd));
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, std::string("Command ") + cmd + " not found");
  }
  // Without a key in the table the gate refuses before any routing.
  for (const char* cmd : {"plugin:window|fly", "plugin:window", "plugin:", "plugin:app|exit"}) {
    answer = call(message(cmd));
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, std::string("Command ") + cmd + " not allowed by ACL");
  }
  EXPECT_EQ(handled_, 1);  // plugin names never reach the program's handler
}

TEST_F(BridgeTest, ShellCommandsFromAWindowNotNamedInTheTableAreRefused) {
  // A fresh shell with a second window beside "main".
  Context context = test_context();
  WindowConfig settings;
  settings.label = "settings";
  context.config.windows.push_back(settings);
  runner_.reset();
  builder_ = Builder();
  builder_.set_command_handler([this](Invoke) {
    ++handled_;
    return false;
  });
  handled_ = 0;
  start(std::move(context));
  auto window = backend_->window("settings");
  ASSERT_NE(window, nullptr);
  // Sent to the second window directly, since the grant depends on which window the call comes
  // from.
  window->deliver_message(message("plugin:app|version"));
  window->deliver_message(message("own_command"));
  backend_->run_pending();
  auto answers = window->answers();
  // Stops here on a wrong count, because the lines below index the answers.
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].value, "Command plugin:app|version not allowed by ACL");
  EXPECT_EQ(answers[1].value, "Command own_command not found");  // own commands pass the gate
  EXPECT_EQ(handled_, 1);
  // The same command is granted to "main", so the refusal above was about the window and not the
  // command.
  EXPECT_EQ(call(message("plugin:app|version")).value, "0.2.0");
}

TEST(BridgeHandler, AnAnswerGivenBeforeReleasingStands) {
  // A handler that answers yet returns false: the page gets its answer, once.
  Builder builder;
  builder.set_command_handler([](Invoke call) {
    call.reply.resolve(7);
    return false;
  });
  auto backend = std::make_unique<TestBackend>();
  // Kept before ownership moves into build(); valid for as long as the runner lives.
  auto* raw = backend.get();
  std::string key = builder.invoke_key();
  auto runner = std::move(builder.build(test_context(), std::move(backend), {})).value();
  // Queued before run(), so the loop ends by itself with code 0. The message below is delivered
  // after that, while the runner still keeps the shell alive.
  runner->app().run_on_main([app = runner->app()] { app.exit(0); });
  ASSERT_EQ(runner->run(), 0);
  auto main = raw->window("main");
  main->deliver_message(Json{{"key", key}, {"cmd", "x"}, {"payload", {}}}.dump());
  // A second entry would be the "not found" answer that returning false normally brings.
  ASSERT_EQ(main->answers().size(), 1u);
  EXPECT_TRUE(main->answers()[0].ok);
  EXPECT_EQ(main->answers()[0].value, 7);
}

TEST_F(BridgeTest, FacilitiesGetTheirGroupsCommands) {
  builder_ = Builder();
  ASSERT_TRUE(builder_.register_facility(std::make_unique<EchoFacility>()).ok());
  start();
  auto answer = call(message("plugin:echo|say", {{"word", "olá"}}));
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.value, (Json{{"word", "olá"}}));
  answer = call(message("plugin:echo|say|extra"));  // the command ends at the next bar
  EXPECT_TRUE(answer.ok);
  answer = call(message("plugin:echo|shout"));
  EXPECT_EQ(answer.value, "Command plugin:echo|shout not found");
}

TEST_F(BridgeTest, WindowCommandsActOnTheCallingWindow) {
  EXPECT_TRUE(call(message("plugin:window|minimize")).ok);
  EXPECT_TRUE(*main_->is_minimized());

  EXPECT_EQ(call(message("plugin:window|is_maximized")).value, false);
  EXPECT_TRUE(call(message("plugin:window|toggle_maximize")).ok);
  EXPECT_EQ(call(message("plugin:window|is_maximized")).value, true);
  EXPECT_EQ(call(message("plugin:window|is_fullscreen")).value, false);

  // Coordinates are signed: a window may lie left of the origin.
  EXPECT_TRUE(call(message("plugin:window|set_position", {{"x", -20}, {"y", 40}})).ok);
  EXPECT_EQ(call(message("plugin:window|outer_position")).value, (Json{{"x", -20}, {"y", 40}}));

  EXPECT_TRUE(call(message("plugin:window|start_dragging")).ok);
  EXPECT_EQ(main_->drag_count(), 1);

  EXPECT_TRUE(call(message("plugin:window|request_user_attention", {{"kind", "critical"}})).ok);
  EXPECT_EQ(main_->attention(), AttentionKind::Critical);
  // Null is a valid kind and withdraws the earlier request, unlike an unknown word, which is
  // refused.
  EXPECT_TRUE(call(message("plugin:window|request_user_attention", {{"kind", nullptr}})).ok);
  EXPECT_EQ(main_->attention(), std::nullopt);

  EXPECT_EQ(call(message("plugin:app|version")).value, "0.2.0");
  EXPECT_EQ(call(message("plugin:app|name")).value, "Kestu");
}

TEST_F(BridgeTest, WindowCommandArgumentsAreChecked) {
  struct Case {
    const char* cmd;
    Json payload;
    const char* error;
  } cases[] = {
      {"plugin:window|set_position",
       {{"y", 1}},
       "invalid args `x` for command `plugin:window|set_position`: missing"},
      {"plugin:window|set_position",
       {{"x", 1.5}, {"y", 1}},
       "invalid args `x` for command `plugin:window|set_position`: expected an integer"},
      {"plugin:window|set_position",
       {{"x", 1}, {"y", 4294967296}},
       "invalid args `y` for command `plugin:window|set_position`: integer out of range"},
      {"plugin:window|set_position",
       {{"x", "1"}, {"y", 1}},
       "invalid args `x` for command `plugin:window|set_position`: expected an integer"},
      {"plugin:window|request_user_attention",
       {{"kind", "loud"}},
       "invalid args `kind` for command `plugin:window|request_user_attention`: expected "
       "\"critical\", \"informational\" or null"},
  };
  for (const auto& c : cases) {
    auto answer = call(message(c.cmd, c.payload));
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, c.error);
  }
  // Both coordinates are checked before the window moves: a valid x of 1 beside a y out of range
  // changes nothing.
  EXPECT_EQ(*main_->outer_position(), (Position{0, 0}));
}

TEST_F(BridgeTest, CloseFromThePageRaisesACloseRequest) {
  int close_requests = 0;
  builder_ = Builder();
  // The hook sees other window events too, hence the filter on kind. Preventing the close keeps
  // the window, yet the page's call still succeeds, because it only asks for the close.
  builder_.add_window_event_hook([&](App&, Window&, WindowEvent& event) {
    if (event.kind() != WindowEventKind::CloseRequested) return;
    ++close_requests;
    event.prevent_close();
  });
  start();
  EXPECT_TRUE(call(message("plugin:window|close")).ok);
  EXPECT_EQ(close_requests, 1);
  EXPECT_FALSE(main_->destroyed());
}

TEST(JudgeOrigin, OnlyTheShellsOwnSchemeAndHostAreLocal) {
  EXPECT_EQ(judge_origin("kestu://localhost/index.html").kind, OriginKind::Local);
  EXPECT_EQ(judge_origin("kestu://localhost/").kind, OriginKind::Local);
  // The match is exact, up to and including the slash after the host. A port, other letter case or
  // a missing slash fails, and in "localhost@evil" the host is really evil.
  for (const char* url : {"kestu://localhost", "kestu://localhost:80/", "kestu://localhost@evil/",
                          "KESTU://localhost/", "https://localhost/", "file:///index.html"})
    EXPECT_EQ(judge_origin(url).kind, OriginKind::Remote) << url;
  const std::vector<std::string> other = {"media"};
  EXPECT_EQ(judge_origin("http://media.localhost/a.png", other).kind, OriginKind::Local);
  for (const char* url : {"http://media.localhost.evil/", "https://media.localhost/",
                          "http://media.localhost:81/", "http://xmedia.localhost/"})
    EXPECT_EQ(judge_origin(url, other).kind, OriginKind::Remote) << url;
  EXPECT_EQ(judge_origin("http://media.localhost/a.png").kind, OriginKind::Remote);
#ifdef KESTU_DEV_BUILD
  // The local development server counts as the shell's own page in development builds alone.
  EXPECT_EQ(judge_origin("http://localhost:5174/").kind, OriginKind::Local);
#else
  EXPECT_EQ(judge_origin("http://localhost:5174/").kind, OriginKind::Remote);
#endif
}

}  // namespace
}  // namespace kestu::shell::test
