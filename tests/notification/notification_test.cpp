// The notification commands as a page calls them, on the test backend,
// against a notification server of the test's own on a private session bus.
#include "shell/facilities/notification/notification.h"

#include <algorithm>
#include <memory>

#include "notification_server.h"
#include "shell_fixture.h"
#include "thread_quota.h"

namespace kestu::shell::notification {
namespace {

using namespace std::chrono_literals;
using testing::FakeNotificationServer;
using tray::testing::eventually;

// The names that start_facility opens to the page; a command outside this list gets no access
// entry.
constexpr const char* kCommands[] = {"is_permission_granted",
                                     "request_permission",
                                     "notify",
                                     "register_action_types",
                                     "register_listener",
                                     "remove_listener",
                                     "cancel",
                                     "get_pending",
                                     "remove_active",
                                     "get_active",
                                     "check_permissions",
                                     "show",
                                     "batch",
                                     "list_channels",
                                     "delete_channel",
                                     "create_channel",
                                     "permission_state"};

// Used for both the access table and the messages, so the two cannot drift apart: "notify" becomes
// "plugin:notification|notify".
std::string key(const std::string& command) {
  return "plugin:notification|" + command;
}

// Turns the commands, which answer asynchronously, into plain calls with a result. Events from the
// host reach the page as scripts, so the page_saw functions search the scripts that main_ was
// asked to evaluate.
class Notifications : public shell::test::ShellFixture {
 protected:
  // The skip has to happen directly in SetUp: the macro returns from the function it stands in,
  // and a skipped SetUp keeps the test body from running.
  void SetUp() override { KESTU_NEED_PRIVATE_BUS(); }

  // The shell with the facility on bus_address (empty: the session bus).
  void start_facility(std::string bus_address = {}) {
    Context context = shell::test::test_context();
    for (const char* command : kCommands)
      context.access.allowed[key(command)] = {AccessEntry{.local = true, .windows = {"main"}}};
    // Two by two pixels of four bytes each. It gives the program an image, which a notice without
    // an icon name sends as a hint.
    context.default_window_icon = IconImage{std::vector<std::uint8_t>(2 * 2 * 4, 0xff), 2, 2};
    ASSERT_TRUE(builder_.register_facility(std::make_unique<NotificationFacility>(bus_address)));
    start(std::move(context));
  }

  // One command and its answer, which may come from the facility's thread.
  shell::test::PageAnswer ask(const std::string& command, const Json& payload = Json::object()) {
    // Earlier records go first, so the wait below counts only the answer to this command.
    main_->clear_records();
    main_->deliver_message(message(key(command), payload));
    // Runs what the delivery queued on the main loop; an answer from the facility's thread can
    // still come later, hence the wait.
    backend_->run_pending();
    EXPECT_TRUE(main_->wait_for_answers(1, 15s)) << command;
    auto answers = main_->answers();
    // A wait that timed out leaves no answer to index, so a default one is returned after the
    // failed check.
    return answers.empty() ? shell::test::PageAnswer{} : answers[0];
  }

  // Gives 0 when the command failed, a value the server never hands out because its ids start at
  // 1.
  NoticeId show(const Json& options) {
    auto answer = ask("notify", options);
    EXPECT_TRUE(answer.ok) << answer.value;
    return answer.value.is_number_unsigned() ? answer.value.get<NoticeId>() : 0;
  }

  // The host events the page received so far that carry text.
  bool page_saw(const std::string& text) {
    // The second function runs the main loop's pending work during the wait; without it, events
    // queued by the facility's thread would not get to the page.
    return eventually(
        [&] {
          auto scripts = main_->evaluated_scripts();
          return std::any_of(scripts.begin(), scripts.end(), [&](const std::string& s) {
            return s.find(text) != std::string::npos;
          });
        },
        [&] { backend_->run_pending(); });
  }
  // An event that must not come cannot be waited for, so a harmless command serves as the marker:
  // once it is answered, anything sent earlier has been dealt with.
  bool page_saw_nothing_with(const std::string& text) {
    // The server's signals come before its answer to a later call, and the
    // facility's thread hands them on in that order.
    ask("is_permission_granted");
    // Lets events that were handed to the main loop reach the page before the scripts are
    // searched.
    backend_->run_pending();
    auto scripts = main_->evaluated_scripts();
    return std::none_of(scripts.begin(), scripts.end(),
                        [&](const std::string& s) { return s.find(text) != std::string::npos; });
  }
};

TEST_F(Notifications, NotifyReachesTheServer) {
  FakeNotificationServer server;
  start_facility();
  // "lang" is no option the facility uses; it neither fails the call nor shows up at the server.
  NoticeId id = show({{"title", "Nova mensagem"}, {"body", "oi"}, {"lang", "pt-BR"}});
  EXPECT_EQ(id, 1u);
  auto notices = server.notices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].app_name, "Kestu");
  EXPECT_EQ(notices[0].summary, "Nova mensagem");
  EXPECT_EQ(notices[0].body, "oi");
  EXPECT_EQ(notices[0].app_icon, "");
  // No icon name was given, so app_icon stays empty and the program's own image travels as the
  // "image-data" hint.
  EXPECT_EQ(notices[0].hints, std::vector<std::string>{"image-data"});
  // Actions come in pairs of key and label: "default" is the key a click sends back and "Abrir"
  // the text shown.
  EXPECT_EQ(notices[0].actions, (std::vector<std::string>{"default", "Abrir"}));
  // In the notification protocol -1 leaves the time on screen to the server.
  EXPECT_EQ(notices[0].timeout, -1);

  // show is the same; "options" may wrap the options.
  auto answer = ask("show", {{"options", {{"title", "t2"}, {"icon", "mail-unread"}}}});
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.value, 2);
  notices = server.notices();
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[1].summary, "t2");
  EXPECT_EQ(notices[1].app_icon, "mail-unread");
  EXPECT_TRUE(notices[1].hints.empty());  // a named icon, not the program's image
  // Both notices are still open, and they are listed in the order they were shown.
  EXPECT_EQ(ask("get_active").value, Json::array({1, 2}));
}

TEST_F(Notifications, BodyIsEscapedOnlyForAMarkupServer) {
  // Offers "body-markup", which makes the facility escape the body, and leaves out "actions", so
  // the notice must arrive without any.
  FakeNotificationServer server({"body", "body-markup"});
  start_facility();
  show({{"title", "<b>a & b</b>"}, {"body", "<b>a & b</b>"}});
  auto notices = server.notices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].summary, "<b>a & b</b>");  // the summary is never markup
  EXPECT_EQ(notices[0].body, "&lt;b&gt;a &amp; b&lt;/b&gt;");
  EXPECT_TRUE(notices[0].actions.empty());  // a server without actions
}

TEST_F(Notifications, BadOptionsNeverReachTheServer) {
  FakeNotificationServer server;
  start_facility();
  const Json bad[] = {{{"title", 5}}, {{"title", "t"}, {"body", {{"x", 1}}}}, {{"icon", true}}};
  for (const Json& options : bad) {
    auto answer = ask("notify", options);
    EXPECT_FALSE(answer.ok) << options;
    EXPECT_NE(answer.value.get<std::string>().find("invalid args"), std::string::npos);
  }
  // The whole batch is checked before anything is sent: the second entry is wrong, so the first,
  // although fine by itself, must not reach the server either.
  auto answer = ask("batch", {{"notifications", {{{"title", "fine"}}, {{"title", 1}}}}});
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.value,
            "invalid args `title` for command `plugin:notification|batch`: expected a text");
  // Unlike "notify", a batch does not take a single notice's fields; without a "notifications"
  // list it is refused.
  EXPECT_FALSE(ask("batch", {{"title", "no list"}}).ok);
  EXPECT_TRUE(server.notices().empty());
}

TEST_F(Notifications, BatchAnswersIdsInOrder) {
  FakeNotificationServer server;
  start_facility();
  auto answer = ask("batch", {{"notifications", {{{"title", "a"}}, {{"title", "b"}}}}});
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.value, Json::array({1, 2}));
  // An empty batch is accepted and answers an empty list.
  EXPECT_EQ(ask("batch", {{"notifications", Json::array()}}).value, Json::array());
}

TEST_F(Notifications, CancelClosesAndLeavesTheActiveList) {
  FakeNotificationServer server;
  start_facility();
  NoticeId first = show({{"title", "a"}});
  NoticeId second = show({{"title", "b"}});
  NoticeId third = show({{"title", "c"}});

  auto answer = ask("cancel", {{"notifications", {first}}});
  EXPECT_TRUE(answer.ok) << answer.value;
  EXPECT_EQ(answer.value, nullptr);
  // Read without waiting, because the close request has reached the server by the time the command
  // answers.
  EXPECT_EQ(server.close_calls(), std::vector<unsigned>{first});
  EXPECT_EQ(ask("get_active").value, Json::array({second, third}));

  // Closing one that is already gone asks the server nothing.
  EXPECT_TRUE(ask("remove_active", {{"notifications", {{{"id", first}}}}}).ok);
  EXPECT_EQ(server.close_calls().size(), 1u);
  // A text is not an id, so the command is refused and closes nothing.
  EXPECT_FALSE(ask("cancel", {{"notifications", {"x"}}}).ok);

  // Without a list: every active one.
  EXPECT_TRUE(ask("remove_active").ok);
  // The first notice had already left the active list, so it is not closed a second time; only the
  // second and third are added.
  EXPECT_EQ(server.close_calls(), (std::vector<unsigned>{first, second, third}));
  EXPECT_EQ(ask("get_active").value, Json::array());
}

TEST_F(Notifications, ServerClosesAreTrackedAndReachListeners) {
  FakeNotificationServer server;
  start_facility();
  // The answer is the id of the registration, which remove_listener needs further down.
  auto listener = ask("register_listener", {{"event", "closed"}});
  ASSERT_TRUE(listener.ok) << listener.value;
  NoticeId first = show({{"title", "a"}});
  NoticeId second = show({{"title", "b"}});

  server.emit_closed(first, 2);  // dismissed by the user
  // The signal has no reply to wait for, so the active list is asked for again and again until the
  // change has arrived.
  EXPECT_TRUE(eventually([&] { return ask("get_active").value == Json::array({second}); }));
  // The signal's reason 2 reaches the page as the word "dismissed", and the id is 1 because this
  // was the first notice the server answered.
  EXPECT_TRUE(
      page_saw(R"("event":"notification://closed","payload":{"id":1,"reason":"dismissed"})"));

  // Another program's notice (id 99) is none of ours.
  server.emit_closed(99, 1);
  EXPECT_TRUE(page_saw_nothing_with(R"("id":99)"));

  // After remove_listener the window hears nothing more.
  EXPECT_TRUE(ask("remove_listener", {{"id", listener.value}}).ok);
  server.emit_closed(second, 1);
  // The notice still leaves the active list: keeping track of closed notices does not depend on a
  // listener.
  EXPECT_TRUE(eventually([&] { return ask("get_active").value == Json::array(); }));
  EXPECT_TRUE(page_saw_nothing_with("notification://closed"));
}

TEST_F(Notifications, ClicksReachActionListeners) {
  FakeNotificationServer server;
  start_facility();
  NoticeId id = show({{"title", "a"}});
  // Before anyone listens, a click reaches no page.
  server.emit_action(id, "default");
  EXPECT_TRUE(page_saw_nothing_with("notification://action-performed"));

  ASSERT_TRUE(ask("register_listener", {{"event", "actionPerformed"}}).ok);
  ASSERT_TRUE(ask("register_listener", {{"event", "actionPerformed"}}).ok);
  server.emit_action(id, "default");
  EXPECT_TRUE(page_saw(
      R"("event":"notification://action-performed","payload":{"actionId":"default","id":1})"));
  // Two registrations of one window: the page gets the event once.
  std::size_t count = 0;
  // Counts every occurrence in every script, moving on by one character after each hit, so a
  // repeated event shows whether it came in one script or in two.
  for (const auto& script : main_->evaluated_scripts())
    for (auto at = script.find("action-performed"); at != std::string::npos;
         at = script.find("action-performed", at + 1))
      ++count;
  EXPECT_EQ(count, 1u);

  server.emit_action(4242, "default");  // not ours
  // The number occurs nowhere else in this test, so searching for it alone is enough.
  EXPECT_TRUE(page_saw_nothing_with("4242"));

  // Only the two event names in the error text can be registered; anything else is refused by name
  // and not silently accepted.
  auto bad = ask("register_listener", {{"event", "notification"}});
  EXPECT_FALSE(bad.ok);
  EXPECT_EQ(bad.value,
            "invalid args `event` for command `plugin:notification|register_listener`: expected "
            "\"actionPerformed\" or \"closed\"");
  // The id has to be a value like the one register_listener answered, so a text is refused.
  EXPECT_FALSE(ask("remove_listener", {{"id", "one"}}).ok);
}

TEST_F(Notifications, PermissionFollowsTheServer) {
  {
    // The inner scope destroys the server while the facility keeps running, which takes the name
    // off the bus for the second half of the test.
    FakeNotificationServer server;
    start_facility();
    EXPECT_EQ(ask("is_permission_granted").value, true);
    for (const char* command : {"request_permission", "permission_state", "check_permissions"})
      EXPECT_EQ(ask(command).value, "granted") << command;
  }
  // The server left the bus.
  EXPECT_TRUE(eventually([&] { return ask("is_permission_granted").value == false; }));
  // The answer changes from "granted" to "denied" within one run, so it must not be remembered
  // from the first question.
  EXPECT_EQ(ask("request_permission").value, "denied");
}

TEST_F(Notifications, WithoutAServerNotifyIsRefused) {
  start_facility();
  EXPECT_EQ(ask("is_permission_granted").value, false);
  for (const char* command : {"request_permission", "permission_state", "check_permissions"})
    EXPECT_EQ(ask(command).value, "denied") << command;
  for (const char* command : {"notify", "show"}) {
    auto answer = ask(command, {{"title", "t"}});
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, "notification: no notification server on the session bus");
  }
  // A batch is refused as well, even though its entries are valid.
  EXPECT_FALSE(ask("batch", {{"notifications", {{{"title", "a"}}}}}).ok);
  // Notices that were refused never enter the active list.
  EXPECT_EQ(ask("get_active").value, Json::array());
  EXPECT_TRUE(ask("remove_active").ok);  // nothing to close
}

TEST_F(Notifications, WithoutABusNotifyIsRefused) {
  // The facility still registers and starts with an address that leads nowhere; the failure shows
  // only when a command needs the bus.
  start_facility("unix:path=/nonexistent/kestu-no-bus");
  EXPECT_EQ(ask("is_permission_granted").value, false);
  auto answer = ask("notify", {{"title", "t"}});
  EXPECT_FALSE(answer.ok);
  // Only the beginning is compared, because the reason after it is not fixed by the test.
  EXPECT_EQ(answer.value.get<std::string>().rfind("notification: no session bus: ", 0), 0u)
      << answer.value;
}

TEST_F(Notifications, DesktopHasNoScheduleChannelsOrActionTypes) {
  FakeNotificationServer server;
  start_facility();
  // The two commands that list something answer an empty list and the other three answer null, so
  // a page can call them without handling an error.
  const std::pair<const char*, Json> cases[] = {
      {"get_pending", Json::array()},     {"list_channels", Json::array()},
      {"create_channel", nullptr},        {"delete_channel", nullptr},
      {"register_action_types", nullptr},
  };
  for (const auto& [command, expected] : cases) {
    // All five get the same payload, whether or not they have a use for its fields.
    auto answer = ask(command, {{"id", "x"}, {"types", Json::array()}});
    EXPECT_TRUE(answer.ok) << command;
    EXPECT_EQ(answer.value, expected) << command;
  }
  EXPECT_TRUE(server.notices().empty());
  // A command the group does not have is not found.
  auto unknown = ask("schedule");
  // "schedule" is also absent from kCommands, so the page holds no access entry for it.
  EXPECT_FALSE(unknown.ok);
}

// The system refuses the facility's thread when it starts (the thread-quota
// shim): the page's calls are answered with the reason, and once threads
// start again the next call reaches the server.
TEST_F(Notifications, RefusedThreadAnswersCallsUntilOneStarts) {
  if (!kestu::testing::thread_quota_present()) GTEST_SKIP() << "the thread-quota shim is not preloaded";
  FakeNotificationServer server;
  {
    kestu::testing::ThreadQuota none(0);
    start_facility();
    auto answer = ask("notify", {{"title", "t"}});
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, "não foi possível criar uma thread: Resource temporarily unavailable");
    EXPECT_EQ(ask("is_permission_granted").value, false);
  }
  EXPECT_EQ(show({{"title", "t"}}), 1u);
  EXPECT_EQ(server.notices().size(), 1u);
}

}  // namespace
}  // namespace kestu::shell::notification
