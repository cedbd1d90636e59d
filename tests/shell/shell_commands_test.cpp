// The shell's own command groups, called from the page of "main" through the
// bridge on the test backend; the path texts also directly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "shell/commands/posix_path.h"
#include "shell/json_io.h"
#include "shell_fixture.h"

namespace kestu::shell::test {
namespace {

namespace pp = commands::posix_path;

// --- path texts ---

TEST(PosixPath, Normalize) {
  // A trailing slash is kept and runs of slashes become one. Going up past the start of a relative
  // path keeps the "..", while past the root it is dropped. In "../a/../../b" the first ".."
  // stays, "a" is cancelled by the next and the third stays too, giving "../../b". Three dots are
  // an ordinary name.
  const std::pair<const char*, const char*> cases[] = {
      {"", "."},
      {"/", "/"},
      {"//", "/"},
      {".", "."},
      {"./", "./"},
      {"a//b", "a/b"},
      {"a/./b/", "a/b/"},
      {"a/b/../c", "a/c"},
      {"a/..", "."},
      {"a/../", "./"},
      {"../a/../../b", "../../b"},
      {"/../a", "/a"},
      {"/a/b/../../..", "/"},
      {"/a/b/", "/a/b/"},
      {"a/b///", "a/b/"},
      {"...", "..."},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(pp::normalize(in), out) << in;
}

TEST(PosixPath, JoinAndResolve) {
  using List = std::vector<std::string>;
  // No parts, or only empty ones, give "." and not an empty text.
  EXPECT_EQ(pp::join(List{}), ".");
  EXPECT_EQ(pp::join(List{"", ""}), ".");
  // The empty part is skipped and the rest is joined and then normalised: a/b/../c becomes "a/c".
  EXPECT_EQ(pp::join(List{"a", "", "b/", "../c"}), "a/c");
  EXPECT_EQ(pp::join(List{"/a/", "/b"}), "/a/b");  // a later absolute part does not restart
  EXPECT_EQ(pp::join(List{"a", "b/"}), "a/b/");

  // The working directory is passed in, so the results do not depend on where the tests run.
  EXPECT_EQ(pp::resolve(List{}, "/work"), "/work");
  // Unlike join, resolve drops the trailing slash.
  EXPECT_EQ(pp::resolve(List{"a", "b/"}, "/work"), "/work/a/b");
  // The last absolute part wins: "/z" discards "/x/y" and the working directory, and "w" is added
  // to it.
  EXPECT_EQ(pp::resolve(List{"/x", "y", "/z", "w"}, "/work"), "/z/w");
  // One ".." already reaches the root from "/work"; the others have nothing left to remove.
  EXPECT_EQ(pp::resolve(List{"..", "..", ".."}, "/work"), "/");
  EXPECT_EQ(pp::resolve(List{"/", ""}, "/work"), "/");
}

TEST(PosixPath, DirnameBasenameExtname) {
  // Trailing slashes are ignored before the path is split, so "/a/b/" has the name "b" in "/a".
  // The extension starts at the last dot of the name, but a dot that opens the name does not
  // count: ".bashrc" has none, ".a.b" has ".b" and "a." has just ".". Dots in a directory's name
  // are not looked at.
  struct Case {
    const char* path;
    const char* dirname;
    const char* basename;
    const char* extname;
  } cases[] = {
      {"", ".", "", ""},
      {"/", "/", "", ""},
      {"//", "/", "", ""},
      {"a", ".", "a", ""},
      {"a/", ".", "a", ""},
      {"/a", "/", "a", ""},
      {"/a/b/", "/a", "b", ""},
      {"/a//b//", "/a", "b", ""},
      {"a/b.txt", "a", "b.txt", ".txt"},
      {"a.tar.gz", ".", "a.tar.gz", ".gz"},
      {"/home/u/.bashrc", "/home/u", ".bashrc", ""},
      {"..", ".", "..", ""},
      {".a.b", ".", ".a.b", ".b"},
      {"a.", ".", "a.", "."},
      {"dir.d/file", "dir.d", "file", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pp::dirname(c.path), c.dirname) << c.path;
    EXPECT_EQ(pp::basename(c.path), c.basename) << c.path;
    EXPECT_EQ(pp::extname(c.path), c.extname) << c.path;
  }
  // Only the given suffix is removed, and a name that does not end in it comes back unchanged.
  EXPECT_EQ(pp::basename("/a/b.tar.gz", ".gz"), "b.tar");
  EXPECT_EQ(pp::basename("/a/.gz", ".gz"), ".gz");  // never the whole name
  EXPECT_EQ(pp::basename("/a/b", ".gz"), "b");
  EXPECT_TRUE(pp::is_absolute("/"));
  EXPECT_FALSE(pp::is_absolute(""));
  EXPECT_FALSE(pp::is_absolute("a/b"));
}

// --- the groups through the bridge ---

const char* const kGranted[] = {
    "plugin:window|get_all_windows",
    "plugin:window|scale_factor",
    "plugin:window|inner_position",
    "plugin:window|inner_size",
    "plugin:window|outer_size",
    "plugin:window|is_minimized",
    "plugin:window|is_focused",
    "plugin:window|is_decorated",
    "plugin:window|is_resizable",
    "plugin:window|is_maximizable",
    "plugin:window|is_minimizable",
    "plugin:window|is_closable",
    "plugin:window|is_visible",
    "plugin:window|is_enabled",
    "plugin:window|title",
    "plugin:window|current_monitor",
    "plugin:window|primary_monitor",
    "plugin:window|monitor_from_point",
    "plugin:window|available_monitors",
    "plugin:window|cursor_position",
    "plugin:window|theme",
    "plugin:window|is_always_on_top",
    "plugin:window|activity_name",
    "plugin:window|scene_identifier",
    "plugin:window|internal_toggle_maximize",
    "plugin:app|identifier",
    "plugin:app|bundle_type",
    "plugin:app|shell_version",
    "plugin:app|supports_multiple_windows",
    "plugin:app|register_listener",
    "plugin:app|remove_listener",
    "plugin:event|emit",
    "plugin:event|emit_to",
    "plugin:event|listen",
    "plugin:webview|get_all_webviews",
    "plugin:webview|webview_position",
    "plugin:webview|webview_size",
    "plugin:webview|internal_toggle_devtools",
    "plugin:path|resolve_directory",
    "plugin:path|resolve_external_bin",
    "plugin:path|resolve",
    "plugin:path|normalize",
    "plugin:path|join",
    "plugin:path|dirname",
    "plugin:path|extname",
    "plugin:path|basename",
    "plugin:path|is_absolute",
    "plugin:resources|close",
    "plugin:image|new",
    "plugin:tray|new",
};

// Starts the shell with two windows and grants the listed commands to "main" alone. Tests then
// speak as the page of "main" through ok and refused, and watch "other" for effects that should or
// should not reach it.
class ShellCommandsTest : public ShellFixture {
 protected:
  void SetUp() override {
    Context context = test_context();
    // A grant covers the program's own page in the window "main". Commands have to be granted here
    // before start, or a test would meet the access check and not the command.
    for (const char* key : kGranted)
      context.access.allowed[key] = {AccessEntry{.local = true, .windows = {"main"}}};
    // Its title and resizable flag differ from those of "main", so a query answered for the wrong
    // window would give a visibly wrong value.
    WindowConfig other;
    other.label = "other";
    other.title = "Outra";
    other.resizable = false;
    context.config.windows.push_back(other);
    // Called after the defaults are in place and before start, so a derived fixture can change the
    // configuration or the environment while that still has an effect.
    customize(context);
    start(std::move(context));
    other_ = backend_->window("other");
  }
  virtual void customize(Context&) {}

  // Expects success and returns the answer's value. A failure is reported with the command and the
  // error but does not end the test, so the value returned may then be the error.
  Json ok(const std::string& cmd, const Json& payload = Json::object()) {
    auto answer = call(message(cmd, payload));
    EXPECT_TRUE(answer.ok) << cmd << ": " << answer.value;
    return answer.value;
  }
  std::string refused(const std::string& cmd, const Json& payload = Json::object()) {
    auto answer = call(message(cmd, payload));
    EXPECT_FALSE(answer.ok) << cmd;
    // An error that is not a string is returned as its JSON text, so the comparison fails readably
    // and the conversion does not throw.
    return answer.value.is_string() ? answer.value.get<std::string>() : answer.value.dump();
  }

  std::shared_ptr<TestWindow> other_;
};

TEST_F(ShellCommandsTest, WindowQueriesAnswerForTheCallingWindow) {
  // A brace list of plain strings makes a JSON array, here the window labels in configuration
  // order.
  EXPECT_EQ(ok("plugin:window|get_all_windows"), (Json{"main", "other"}));
  EXPECT_EQ(ok("plugin:window|title"), "Kestu");
  EXPECT_EQ(ok("plugin:window|scale_factor"), 1.0);
  EXPECT_EQ(ok("plugin:window|inner_size"), (Json{{"width", 800}, {"height", 600}}));
  EXPECT_EQ(ok("plugin:window|outer_size"), (Json{{"width", 800}, {"height", 600}}));
  // Moved on the backend's window directly, so the query has to read the present position and not
  // one remembered from the start.
  ASSERT_TRUE(main_->set_position({30, 40}).ok());
  EXPECT_EQ(ok("plugin:window|inner_position"), (Json{{"x", 30}, {"y", 40}}));
  for (const char* flag : {"is_decorated", "is_resizable", "is_maximizable", "is_minimizable",
                           "is_closable", "is_visible", "is_enabled", "is_focused"}) {
    EXPECT_EQ(ok(std::string("plugin:window|") + flag), true) << flag;
  }
  for (const char* flag : {"is_minimized", "is_always_on_top"})
    EXPECT_EQ(ok(std::string("plugin:window|") + flag), false) << flag;

  // Null until the backend reports a theme; the next query sees the change without a restart.
  EXPECT_EQ(ok("plugin:window|theme"), nullptr);
  backend_->theme = Theme::Dark;
  EXPECT_EQ(ok("plugin:window|theme"), "dark");

  // The negative coordinate has to pass through unchanged: a pointer can be above or left of the
  // origin.
  backend_->cursor = {12, -3};
  EXPECT_EQ(ok("plugin:window|cursor_position"), (Json{{"x", 12}, {"y", -3}}));

  // These commands exist and are granted, so the answer is a refusal that names the platform and
  // not "not found".
  for (const char* mobile : {"plugin:window|activity_name", "plugin:window|scene_identifier"}) {
    EXPECT_EQ(refused(mobile), std::string(mobile) + " is not supported on this platform");
  }
}

TEST_F(ShellCommandsTest, MonitorsAreDescribedWithTheirWorkArea) {
  // Placed directly to the right of the first monitor, which is 1920 wide. It has no name, which
  // must come out as null, and a scale of its own, so the two can be told apart.
  Monitor right{.name = std::nullopt,
                .position = {1920, 0},
                .size = {1280, 1024},
                .scale_factor = 2.0,
                .work_area_position = {1920, 0},
                .work_area_size = {1280, 1000}};
  backend_->monitors.push_back(right);
  // The work area starts 32 down and is 1048 high, together the full 1080, so it cannot be
  // mistaken for the monitor's own size.
  const Json first = {
      {"name", "TEST-1"},
      {"size", {{"width", 1920}, {"height", 1080}}},
      {"position", {{"x", 0}, {"y", 0}}},
      {"scaleFactor", 1.0},
      {"workArea",
       {{"position", {{"x", 0}, {"y", 32}}}, {"size", {{"width", 1920}, {"height", 1048}}}}}};
  const Json second = {
      {"name", nullptr},
      {"size", {{"width", 1280}, {"height", 1024}}},
      {"position", {{"x", 1920}, {"y", 0}}},
      {"scaleFactor", 2.0},
      {"workArea",
       {{"position", {{"x", 1920}, {"y", 0}}}, {"size", {{"width", 1280}, {"height", 1000}}}}}};
  EXPECT_EQ(ok("plugin:window|available_monitors"), (Json{first, second}));
  EXPECT_EQ(ok("plugin:window|primary_monitor"), first);
  EXPECT_EQ(ok("plugin:window|current_monitor"), first);
  // At x = 2000 the window lies within the second monitor, which spans 1920 to 3199. Both the
  // current monitor and the scale factor have to follow the move.
  ASSERT_TRUE(main_->set_position({2000, 10}).ok());
  EXPECT_EQ(ok("plugin:window|current_monitor"), second);
  EXPECT_EQ(ok("plugin:window|scale_factor"), 2.0);

  // The left edge belongs to a monitor and the right edge does not: 1919.9 is still the first,
  // 1920 is already the second. The fraction must not be rounded up before the comparison.
  EXPECT_EQ(ok("plugin:window|monitor_from_point", {{"x", 1919.9}, {"y", 5}}), first);
  EXPECT_EQ(ok("plugin:window|monitor_from_point", {{"x", 1920}, {"y", 5}}), second);
  // A point on no monitor is a normal answer, null, and not an error.
  EXPECT_EQ(ok("plugin:window|monitor_from_point", {{"x", -1}, {"y", 5}}), nullptr);
  // Text is not converted to a number, even if it looks like one.
  EXPECT_EQ(refused("plugin:window|monitor_from_point", {{"x", "1"}, {"y", 5}}),
            "invalid args `x` for command `plugin:window|monitor_from_point`: expected a number");
  // A proper JSON number can still be too large for a coordinate, and it gets a message different
  // from the one for a wrong type.
  EXPECT_EQ(refused("plugin:window|monitor_from_point", {{"x", 1e12}, {"y", 5}}),
            "invalid args `x` for command `plugin:window|monitor_from_point`: number out of range");
  EXPECT_EQ(refused("plugin:window|monitor_from_point", {{"x", 1}}),
            "invalid args `y` for command `plugin:window|monitor_from_point`: missing");

  // With no monitor at all the single query gives null and the list is empty; neither fails.
  backend_->monitors.clear();
  EXPECT_EQ(ok("plugin:window|primary_monitor"), nullptr);
  EXPECT_EQ(ok("plugin:window|available_monitors"), Json::array());
}

TEST_F(ShellCommandsTest, InternalToggleMaximizeOnlyForAWindowThatMayBeMaximized) {
  // The answer is null either way, so the effect has to be read from the window itself: the first
  // call maximises and the second restores.
  EXPECT_EQ(ok("plugin:window|internal_toggle_maximize"), nullptr);
  EXPECT_TRUE(*main_->is_maximized());
  EXPECT_EQ(ok("plugin:window|internal_toggle_maximize"), nullptr);
  EXPECT_FALSE(*main_->is_maximized());
}

// Changes the first configured window, which is "main", before the shell starts.
class NotMaximizableMain : public ShellCommandsTest {
  void customize(Context& context) override { context.config.windows[0].maximizable = false; }
};

TEST_F(NotMaximizableMain, InternalToggleMaximizeLeavesItAlone) {
  EXPECT_EQ(ok("plugin:window|is_maximizable"), false);
  // The command still succeeds and simply does nothing, so a page cannot tell from the answer that
  // the window stayed as it was.
  EXPECT_EQ(ok("plugin:window|internal_toggle_maximize"), nullptr);
  EXPECT_FALSE(*main_->is_maximized());
}

TEST_F(ShellCommandsTest, AppFacts) {
  EXPECT_EQ(ok("plugin:app|identifier"), "net.kestudesk.desktop");
  EXPECT_EQ(ok("plugin:app|bundle_type"), nullptr);
  EXPECT_EQ(ok("plugin:app|supports_multiple_windows"), true);
  const Json shell_version = ok("plugin:app|shell_version");
  ASSERT_TRUE(shell_version.is_string());
  // Only the form is checked, as a semantic version, so the test does not have to change with
  // every release.
  EXPECT_TRUE(SemVer::parse(shell_version.get<std::string>()).ok()) << shell_version;
  EXPECT_EQ(ok("plugin:app|register_listener", {{"event", "reopen"}}), nullptr);
  EXPECT_EQ(ok("plugin:app|remove_listener", {{"event", "reopen"}}), nullptr);
}

TEST_F(ShellCommandsTest, EmitReachesEveryPageAndEmitToOnlyItsTarget) {
  // Only the other window is cleared by hand; the counts expected for "main" are per call, going
  // 1, 0, 1 below without any clearing.
  other_->clear_records();
  EXPECT_EQ(ok("plugin:event|emit", {{"event", "kestu:ping"}, {"payload", {{"n", 1}}}}), nullptr);
  const std::string delivered = R"({"event":"kestu:ping","payload":{"n":1}})";
  ASSERT_EQ(main_->evaluated_count(), 1u);
  // Looks for the event's JSON inside the script, leaving the surrounding dispatch call to the
  // emitter's tests.
  EXPECT_NE(main_->evaluated_scripts()[0].find(delivered), std::string::npos);
  ASSERT_EQ(other_->evaluated_count(), 1u);
  EXPECT_NE(other_->evaluated_scripts()[0].find(delivered), std::string::npos);

  other_->clear_records();
  // The name uses the allowed characters "/", "_" and "-" together with a digit. No payload is
  // given, and the page receives null.
  EXPECT_EQ(ok("plugin:event|emit_to", {{"target", "other"}, {"event", "a/b_c-9"}}), nullptr);
  EXPECT_EQ(main_->evaluated_count(), 0u);
  ASSERT_EQ(other_->evaluated_count(), 1u);
  EXPECT_NE(other_->evaluated_scripts()[0].find(R"({"event":"a/b_c-9","payload":null})"),
            std::string::npos);

  other_->clear_records();
  // The object form of a target: the label picks the window, just as the plain string does.
  EXPECT_EQ(ok("plugin:event|emit_to",
               {{"target", {{"kind", "Window"}, {"label", "main"}}}, {"event", "x"}}),
            nullptr);
  EXPECT_EQ(main_->evaluated_count(), 1u);
  EXPECT_EQ(other_->evaluated_count(), 0u);
  // This kind needs no label and is not tied to one window, so "other" receives the event as well.
  EXPECT_EQ(ok("plugin:event|emit_to", {{"target", {{"kind", "Any"}}}, {"event", "x"}}), nullptr);
  EXPECT_EQ(other_->evaluated_count(), 1u);
}

// A page's JSON.stringify writes nesting of any depth, while writing a value
// and most other work on it recurse once per level: 100,000 nested arrays
// once ran the main thread out of stack.
TEST_F(ShellCommandsTest, EmitOfAPayloadNestedTooDeepIsRefusedAndTheProgramGoesOn) {
  const auto arrays = [](std::size_t levels) {
    return std::string(levels, '[') + std::string(levels, ']');
  };
  // The message and its payload object are two levels of the bound.
  const auto emit_message = [&](const std::string& cmd, std::size_t levels) {
    const std::string target = cmd == "plugin:event|emit_to" ? R"("target":"other",)" : "";
    // Written as text and not built as a Json value, because the message must arrive with its full
    // depth for the reader to judge. Only emit_to gets a target member.
    return R"({"key":")" + key_ + R"(","id":1,"cmd":")" + cmd + R"(","payload":{)" + target +
           R"("event":"x","payload":)" + arrays(levels) + "}}";
  };
  for (const char* cmd : {"plugin:event|emit", "plugin:event|emit_to"}) {
    // With the two levels around it, a payload of 127 levels makes 129, the first depth past the
    // bound of 128.
    for (std::size_t levels : {std::size_t{100000}, kMaxJsonDepth - 1}) {
      other_->clear_records();
      auto answer = call(emit_message(cmd, levels));
      EXPECT_FALSE(answer.ok) << cmd << " " << levels;
      // The text speaks of the bridge message and not of an argument: the refusal comes from
      // reading the message, before any command sees it.
      EXPECT_EQ(answer.value, "invalid bridge message: nested more than 128 levels deep");
      // Lets the loop turn first, so an event that had been queued in spite of the refusal would
      // show up in the count.
      backend_->run_pending();
      EXPECT_EQ(other_->evaluated_count(), 0u);
    }
    // The deepest payload a message can carry is delivered whole.
    other_->clear_records();
    // 126 levels and the two around them make exactly 128, which is still allowed.
    auto answer = call(emit_message(cmd, kMaxJsonDepth - 2));
    EXPECT_TRUE(answer.ok) << cmd << ": " << answer.value;
    ASSERT_EQ(other_->evaluated_count(), 1u);
    EXPECT_NE(other_->evaluated_scripts()[0].find(R"("payload":)" + arrays(kMaxJsonDepth - 2)),
              std::string::npos);
  }
  // A plain command still gets its answer, so the refusals did no lasting harm to the bridge.
  EXPECT_EQ(ok("plugin:app|identifier"), "net.kestudesk.desktop");
}

TEST_F(ShellCommandsTest, EventNamesAndTargetsAreChecked) {
  const std::string bad_name =
      "invalid args `event` for command `plugin:event|emit`: event names may hold only letters, "
      "digits, `-`, `/`, `:` and `_`, and not be empty";
  // An empty name, a space, a dot, an accented letter, script text and a line break. The accented
  // case shows that "letters" means ASCII letters only.
  for (const char* name : {"", "a b", "a.b", "olá", "x\");alert(1);//", "a\nb"})
    EXPECT_EQ(refused("plugin:event|emit", {{"event", name}}), bad_name) << name;
  // A missing argument and one of the wrong type get separate messages, each naming the argument
  // and the command.
  EXPECT_EQ(refused("plugin:event|emit", {{"payload", 1}}),
            "invalid args `event` for command `plugin:event|emit`: missing");
  EXPECT_EQ(refused("plugin:event|emit", {{"event", 7}}),
            "invalid args `event` for command `plugin:event|emit`: expected a string");
  EXPECT_EQ(refused("plugin:event|emit_to", {{"event", "x"}}),
            "invalid args `target` for command `plugin:event|emit_to`: missing");
  EXPECT_EQ(refused("plugin:event|emit_to", {{"target", 3}, {"event", "x"}}),
            "invalid args `target` for command `plugin:event|emit_to`: expected a window label "
            "or {\"label\": …}");
  // The same name rule applies with a valid target, and the message names the command that was
  // actually called.
  EXPECT_EQ(refused("plugin:event|emit_to", {{"target", "main"}, {"event", "a.b"}}),
            "invalid args `event` for command `plugin:event|emit_to`: event names may hold only "
            "letters, digits, `-`, `/`, `:` and `_`, and not be empty");
  EXPECT_EQ(main_->evaluated_count(), 0u);  // nothing was sent
}

TEST_F(ShellCommandsTest, WebviewQueries) {
  // Each window has one web view that shares its label. The inner braces hold pairs that start
  // with a string, so they become objects, and the outer ones an array.
  EXPECT_EQ(ok("plugin:webview|get_all_webviews"),
            (Json{{{"label", "main"}, {"windowLabel", "main"}},
                  {{"label", "other"}, {"windowLabel", "other"}}}));
  EXPECT_EQ(ok("plugin:webview|webview_position"), (Json{{"x", 0}, {"y", 0}}));
  EXPECT_EQ(ok("plugin:webview|webview_size"), (Json{{"width", 800}, {"height", 600}}));
  EXPECT_EQ(ok("plugin:webview|internal_toggle_devtools"), nullptr);
  // The command's answer is null whether or not anything opens, so the test counts the requests
  // that reached the backend.
  EXPECT_EQ(main_->devtools_toggles(), 1);  // the backend decides whether anything opens
}

// Uses customize only for its timing: it runs before the shell starts, so the directories are set
// before a command can ask for them.
class PathCommandsTest : public ShellCommandsTest {
  void customize(Context&) override {
    // Read by GLib once per process; each test runs in a process of its own.
    setenv("XDG_CONFIG_HOME", "/srv/kestu/config", 1);
    // Ends in a slash on purpose: the results below must still have a single slash between the
    // directory and what follows. The last argument of setenv replaces a value already present in
    // the environment.
    setenv("XDG_DATA_HOME", "/srv/kestu/data/", 1);
    setenv("XDG_CACHE_HOME", "/srv/kestu/cache", 1);
    setenv("HOME", "/srv/kestu/home", 1);
  }
};

TEST_F(PathCommandsTest, ResolveDirectoryByNameOrNumber) {
  const char* cmd = "plugin:path|resolve_directory";
  EXPECT_EQ(ok(cmd, {{"directory", "Config"}}), "/srv/kestu/config");
  // The number 3 and the name "Config" stand for the same directory, so a page may send either.
  EXPECT_EQ(ok(cmd, {{"directory", 3}}), "/srv/kestu/config");
  // The directories that belong to the program add its identifier to the general one, here below
  // the configuration directory.
  EXPECT_EQ(ok(cmd, {{"directory", "AppConfig"}}), "/srv/kestu/config/net.kestudesk.desktop");
  EXPECT_EQ(ok(cmd, {{"directory", "AppData"}}), "/srv/kestu/data/net.kestudesk.desktop");
  // The extra path is joined and normalised: "img/.." cancels out and leaves "x.png" in the cache
  // directory.
  EXPECT_EQ(ok(cmd, {{"directory", "AppCache"}, {"path", "img/../x.png"}}),
            "/srv/kestu/cache/net.kestudesk.desktop/x.png");
  // Logs go below the program's data directory, not into a place of their own.
  EXPECT_EQ(ok(cmd, {{"directory", "AppLog"}}), "/srv/kestu/data/net.kestudesk.desktop/logs");
  EXPECT_EQ(ok(cmd, {{"directory", "Font"}}), "/srv/kestu/data/fonts");
  EXPECT_EQ(ok(cmd, {{"directory", "Home"}}), "/srv/kestu/home");

  const std::string unknown =
      "invalid args `directory` for command `plugin:path|resolve_directory`: unknown directory "
      "(a number from 1 to 23 or a name such as \"AppData\")";
  // 0 and 24 lie just outside the range from 1 to 23. The largest unsigned 64-bit value must not
  // wrap into a small or negative number, names are matched with their case, and 2.0 is refused
  // although 2 would be in range.
  for (const Json& bad : {Json(0), Json(24), Json(-3), Json(18446744073709551615ull),
                          Json("config"), Json(2.0), Json(nullptr), Json::array()}) {
    EXPECT_EQ(refused(cmd, {{"directory", bad}}), unknown) << bad;
  }
  // An absent argument is "missing", whereas an explicit null in the loop above counts as an
  // unknown directory.
  EXPECT_EQ(refused(cmd),
            "invalid args `directory` for command `plugin:path|resolve_directory`: "
            "missing");
  // The extra path is optional and may be null, but any other type is refused and not ignored.
  EXPECT_EQ(refused(cmd, {{"directory", "Config"}, {"path", 5}}),
            "invalid args `path` for command `plugin:path|resolve_directory`: expected a string "
            "or null");
  // The name is known, so it gets its own explanation and not the message for unknown directories.
  EXPECT_EQ(refused(cmd, {{"directory", "Resource"}}),
            "the program's resources travel inside its executable: no directory holds them");
  EXPECT_EQ(refused("plugin:path|resolve_external_bin", {{"path", "ffmpeg"}}),
            "resolve_external_bin is not supported: the program carries no external binaries");
}

TEST_F(ShellCommandsTest, PathTextsThroughTheBridge) {
  // These calls check that arguments and results pass through the bridge; the rules for the texts
  // are covered by the direct tests above.
  EXPECT_EQ(ok("plugin:path|normalize", {{"path", "/a//b/./../c/"}}), "/a/c/");
  EXPECT_EQ(ok("plugin:path|join", {{"paths", {"a", "b", "../c.txt"}}}), "a/c.txt");
  EXPECT_EQ(ok("plugin:path|dirname", {{"path", "/a/b.tar.gz"}}), "/a");
  EXPECT_EQ(ok("plugin:path|extname", {{"path", "/a/b.tar.gz"}}), ".gz");
  EXPECT_EQ(ok("plugin:path|basename", {{"path", "/a/b.tar.gz"}, {"ext", ".gz"}}), "b.tar");
  // A null suffix acts like none at all, so the full name comes back.
  EXPECT_EQ(ok("plugin:path|basename", {{"path", "/a/b.tar.gz"}, {"ext", nullptr}}), "b.tar.gz");
  EXPECT_EQ(ok("plugin:path|is_absolute", {{"path", "/a"}}), true);
  // The first part is absolute, so the result does not depend on the process's working directory.
  EXPECT_EQ(ok("plugin:path|resolve", {{"paths", {"/tmp", "x", ".."}}}), "/tmp");

  // Paired by position with the reasons below: a new case needs its reason at the same index,
  // since the loop runs over this array's length. The mixed list shows that one element of the
  // wrong type refuses the whole call.
  const std::pair<const char*, Json> bad[] = {
      {"plugin:path|normalize", Json::object()},
      {"plugin:path|dirname", {{"path", 1}}},
      {"plugin:path|join", {{"paths", "a/b"}}},
      {"plugin:path|join", {{"paths", {"a", 1}}}},
      {"plugin:path|resolve", {{"paths", nullptr}}},
      {"plugin:path|basename", {{"path", "a"}, {"ext", false}}},
  };
  const char* reasons[] = {
      "`path` for command `plugin:path|normalize`: missing",
      "`path` for command `plugin:path|dirname`: expected a string",
      "`paths` for command `plugin:path|join`: expected an array of strings",
      "`paths` for command `plugin:path|join`: expected an array of strings",
      "`paths` for command `plugin:path|resolve`: expected an array of strings",
      "`ext` for command `plugin:path|basename`: expected a string or null"};
  // The common start of the messages is added here, so the table holds only the part that differs.
  for (std::size_t i = 0; i < std::size(bad); ++i)
    EXPECT_EQ(refused(bad[i].first, bad[i].second), std::string("invalid args ") + reasons[i]);
}

TEST_F(ShellCommandsTest, ResourcesAndGroupsNotBuilt) {
  // Nothing was stored under this number, so a well-formed request still fails, with the number in
  // its message; leaving the number out is an argument error instead.
  EXPECT_EQ(refused("plugin:resources|close", {{"rid", 5}}), "resource 5 not found");
  EXPECT_EQ(refused("plugin:resources|close"),
            "invalid args `rid` for command `plugin:resources|close`: missing");
  // Granted, but the shell does not build these groups yet.
  for (const char* cmd : {"plugin:menu|new", "plugin:tray|new"})
    EXPECT_EQ(refused(cmd), std::string("Command ") + cmd + " not found");
}

}  // namespace
}  // namespace kestu::shell::test
