// The bridge's gate against the program's own table, on the test backend.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "context/access_control.h"
#include "shell/facilities/opener/opener.h"
#include "shell_fixture.h"

namespace kestu::context {
namespace {

using shell::Json;

class AccessGateTest : public shell::test::ShellFixture {
 protected:
  void SetUp() override {
    // Records the name before deciding, so an unknown command leaves a trace too. Returning false
    // is what turns into the "not found" answer.
    builder_.set_command_handler([this](shell::Invoke call) {
      dispatched_.push_back(call.name);
      if (call.name == "no_such_command") return false;
      call.reply.resolve(true);
      return true;
    });
    // The facility gets this function instead of the system's opener, so no address is really
    // opened. The URL is noted before the failure is returned, which is why the failing address
    // also appears in opened_.
    ASSERT_TRUE(builder_
                    .register_facility(std::make_unique<shell::opener::OpenerFacility>(
                        [this](const std::string& url) -> Status {
                          opened_.push_back(url);
                          if (url == "https://fails.example/") return fail("no handler");
                          return {};
                        }))
                    .ok());
    shell::Context context = shell::test::test_context();
    auto control = access_control();
    // A fatal failure here keeps the test body from running, and control is dereferenced right
    // after.
    ASSERT_TRUE(control.ok()) << control.error();
    // Has to happen before start, which takes the context over.
    context.access = std::move(control->table);
    start(std::move(context));
  }
  std::vector<std::string> dispatched_;
  std::vector<std::string> opened_;
};

// This text and the one below tell two outcomes apart: refused means the gate stopped the call,
// not found means it passed the gate and nothing answered.
std::string refused(const std::string& name) {
  return "Command " + name + " not allowed by ACL";
}
std::string not_found(const std::string& name) {
  return "Command " + name + " not found";
}

// Covers three outcomes: keys the table does not hold, granted keys that a facility answers, and
// granted keys without a facility. Malformed names count as missing keys.
TEST_F(AccessGateTest, ShellCommandsFromMain) {
  struct Case {
    const char* name;
    Json payload;
    bool ok;
    std::string error;  // when not ok
  };
  const Case cases[] = {
      {"plugin:window|hide", Json::object(), false, refused("plugin:window|hide")},
      {"plugin:window|show", Json::object(), false, refused("plugin:window|show")},
      {"plugin:window|set_size",
       {{"width", 10}, {"height", 10}},
       false,
       refused("plugin:window|set_size")},
      {"plugin:window|minimize", Json::object(), true, ""},
      {"plugin:window|toggle_maximize", Json::object(), true, ""},
      {"plugin:window|set_position", {{"x", 5}, {"y", 6}}, true, ""},
      {"plugin:autostart|enable", Json::object(), false, refused("plugin:autostart|enable")},
      {"plugin:deep-link|get_current", Json::object(), false,
       refused("plugin:deep-link|get_current")},
      {"plugin:process|exit", Json::object(), false, refused("plugin:process|exit")},
      {"plugin:app|exit", Json::object(), false, refused("plugin:app|exit")},
      // Through the gate, but no facility of this shell answers them (yet).
      {"plugin:process|restart", Json::object(), false, not_found("plugin:process|restart")},
      {"plugin:notification|is_permission_granted", Json::object(), false,
       not_found("plugin:notification|is_permission_granted")},
      // A group without "|" names no key.
      {"plugin:window", Json::object(), false, refused("plugin:window")},
      {"plugin:window|minimize|extra", Json::object(), false,
       refused("plugin:window|minimize|extra")},
  };
  for (const Case& c : cases) {
    auto answer = call(message(c.name, c.payload));
    // On failure the answer's value holds the error text, so it is printed here and compared
    // below.
    EXPECT_EQ(answer.ok, c.ok) << c.name << ": " << answer.value;
    if (!c.ok) {
      EXPECT_EQ(answer.value, c.error) << c.name;
    }
  }
  // Names with the "plugin:" prefix must not fall through to the program's own handler, not even
  // those that no facility answers.
  EXPECT_TRUE(dispatched_.empty());
  EXPECT_FALSE(main_->destroyed());
  // The refused hide must have had no effect on the window.
  EXPECT_EQ(*main_->is_visible(), true);
}

// The table lists no own commands, yet local pages may call them. Even "no_such_command" passes
// the gate and is turned down only by the handler, hence "not found" and its place in dispatched_.
TEST_F(AccessGateTest, OwnCommandsFromLocalPagesReachTheDispatcher) {
  for (const char* name :
       {"set_autostart", "get_autostart", "take_deep_links", "irc_send", "set_unread"})
    EXPECT_TRUE(call(message(name)).ok) << name;
  auto answer = call(message("no_such_command"));
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.value, not_found("no_such_command"));
  EXPECT_EQ(dispatched_,
            (std::vector<std::string>{"set_autostart", "get_autostart", "take_deep_links",
                                      "irc_send", "set_unread", "no_such_command"}));
}

TEST_F(AccessGateTest, OpenerOpensOnlyWebAddresses) {
  for (const char* url : {"https://example.com/", "http://example.com/page"})
    EXPECT_TRUE(call(message("plugin:opener|open_url", {{"url", url}})).ok) << url;
  // The command itself is granted; these addresses fail the scope check that follows, so the
  // opener function does not see them.
  for (const char* url : {"mailto:someone@example.com", "file:///etc/passwd"}) {
    auto answer = call(message("plugin:opener|open_url", {{"url", url}}));
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, std::string("Not allowed to open url ") + url);
  }
  auto answer = call(message("plugin:opener|open_url", {{"url", "https://fails.example/"}}));
  EXPECT_EQ(answer.value, "no handler");  // the system's refusal reaches the page
  answer = call(message("plugin:opener|open_url", {{"url", 7}}));
  EXPECT_EQ(answer.value,
            "invalid args `url` for command `plugin:opener|open_url`: expected a text");
  // The address alone would be allowed; the extra "with" argument is what makes this call fail.
  answer = call(message("plugin:opener|open_url", {{"url", "https://a.example/"}, {"with", "sh"}}));
  EXPECT_FALSE(answer.ok);
  // Refused by the table before the facility looks at the address.
  answer = call(message("plugin:opener|open_path", {{"path", "/etc"}}));
  EXPECT_EQ(answer.value, refused("plugin:opener|open_path"));
  // Proves that only three calls reached the opener: the bad scheme, the wrong type, the extra
  // argument and open_path all stopped earlier.
  EXPECT_EQ(opened_, (std::vector<std::string>{"https://example.com/", "http://example.com/page",
                                               "https://fails.example/"}));
}

// Uses names that pass from a local page, so the page's origin is the only thing that changed.
// "no_such_command" now reads as refused instead of not found, because the gate decides before
// anything looks for a handler.
TEST_F(AccessGateTest, RemotePagesAreRefusedEverything) {
  main_->navigate("https://example.com/index.html");
  for (const char* name : {"set_autostart", "irc_send", "no_such_command", "plugin:window|minimize",
                           "plugin:app|version", "plugin:notification|is_permission_granted"}) {
    auto answer = call(message(name));
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, refused(name));
  }
  EXPECT_TRUE(dispatched_.empty());
}

}  // namespace
}  // namespace kestu::context
