// The process facility on the test backend, called through the bridge as the
// page calls it: what exit does to the loop, which arguments it refuses, and
// what a restart runs or answers when it cannot.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "shell/facilities/process/process.h"
#include "shell_fixture.h"

namespace kestu::shell::process {
namespace {

using test::PageAnswer;
using test::TestBackend;

// The code the loop ends with when the call under test did not end it.
constexpr int kStillRunning = 99;

struct Outcome {
  int code = -1000;
  PageAnswer answer;
};

// Builds the shell with the process facility, sends message (its key and id
// added) once the window exists, then ends the loop unless the call did.
Outcome send(Json message, ImageReplacer replace = replace_process_image) {
  Builder builder;
  EXPECT_TRUE(
      builder.register_facility(std::make_unique<ProcessFacility>(std::move(replace))).ok());
  Context context = test::test_context();
  context.access =
      test::local_grants({"plugin:process|exit", "plugin:process|restart", "plugin:process|kill"});
  message["key"] = builder.invoke_key();
  message["id"] = 1;
  auto backend = std::make_unique<TestBackend>();
  TestBackend* loop = backend.get();
  std::optional<PageAnswer> answer;
  builder.set_setup([&](App& /*app*/) -> Status {
    auto window = loop->window("main");
    window->deliver_message(message.dump());
    auto answers = window->answers();
    if (answers.size() == 1) answer = answers[0];
    // Queued behind the call; holds no app handle, so a loop the call ended
    // leaves nothing that keeps the app alive.
    loop->post([loop] { loop->exit(kStillRunning); });
    return {};
  });
  auto runner = builder.build(std::move(context), std::move(backend),
                              {"/opt/kestu/kestu", "--oculto", "kestuapp://convite/x"});
  EXPECT_TRUE(runner.ok()) << runner.error();
  if (!runner) return {};
  Outcome outcome;
  outcome.code = (*runner)->run();
  EXPECT_TRUE(answer.has_value()) << message.dump();
  if (answer) outcome.answer = *answer;
  return outcome;
}

Outcome call(const std::string& cmd, Json payload, ImageReplacer replace = replace_process_image) {
  return send(Json{{"cmd", cmd}, {"payload", std::move(payload)}}, std::move(replace));
}

TEST(ProcessExit, EndsTheLoopWithTheGivenCode) {
  const struct {
    Json payload;
    int code;
  } cases[] = {
      {Json::object(), 0},
      {{{"code", nullptr}}, 0},
      {{{"code", 7}}, 7},
      {{{"code", -1}}, -1},
      {{{"code", 2147483647}}, 2147483647},
      {{{"code", 3}, {"other", "ignored"}}, 3},
  };
  for (const auto& c : cases) {
    Outcome outcome = call("plugin:process|exit", c.payload);
    EXPECT_EQ(outcome.code, c.code) << c.payload.dump();
    EXPECT_TRUE(outcome.answer.ok) << c.payload.dump();
    EXPECT_EQ(outcome.answer.value, nullptr) << c.payload.dump();
  }
}

TEST(ProcessExit, RefusesACodeThatIsNotAnInteger) {
  const std::string not_a_code =
      "invalid args `code` for command `plugin:process|exit`: expected a 32-bit integer";
  const std::string not_an_object =
      "invalid args for command `plugin:process|exit`: expected an object";
  const struct {
    Json message;
    std::string error;
  } cases[] = {
      {{{"cmd", "plugin:process|exit"}, {"payload", {{"code", "7"}}}}, not_a_code},
      {{{"cmd", "plugin:process|exit"}, {"payload", {{"code", 1.5}}}}, not_a_code},
      {{{"cmd", "plugin:process|exit"}, {"payload", {{"code", true}}}}, not_a_code},
      {{{"cmd", "plugin:process|exit"}, {"payload", {{"code", Json::array({1})}}}}, not_a_code},
      {{{"cmd", "plugin:process|exit"}, {"payload", {{"code", 2147483648LL}}}}, not_a_code},
      {{{"cmd", "plugin:process|exit"}, {"payload", {{"code", -2147483649LL}}}}, not_a_code},
      {{{"cmd", "plugin:process|exit"}, {"payload", {{"code", 18446744073709551615ULL}}}},
       not_a_code},
      {{{"cmd", "plugin:process|exit"}, {"payload", Json::array({0})}}, not_an_object},
      {{{"cmd", "plugin:process|exit"}, {"payload", 0}}, not_an_object},
      {{{"cmd", "plugin:process|exit"}, {"bytes", "AAE="}}, not_an_object},
  };
  for (const auto& c : cases) {
    Outcome outcome = send(c.message);
    EXPECT_EQ(outcome.code, kStillRunning) << c.message.dump();
    EXPECT_FALSE(outcome.answer.ok) << c.message.dump();
    EXPECT_EQ(outcome.answer.value, c.error) << c.message.dump();
  }
}

TEST(ProcessCommands, AnUnknownCommandIsNotHandled) {
  bool replaced = false;
  Outcome outcome = call("plugin:process|kill", {{"code", 1}}, [&](const ProgramImage&) {
    replaced = true;
    return Status{};
  });
  EXPECT_EQ(outcome.code, kStillRunning);
  EXPECT_FALSE(outcome.answer.ok);
  EXPECT_EQ(outcome.answer.value, "Command plugin:process|kill not found");
  EXPECT_FALSE(replaced);
}

TEST(ProcessRestart, RunsTheRecordedProgramWithTheProcessArguments) {
  std::optional<ProgramImage> ran;
  // A page's own program and arguments are not looked at.
  Outcome outcome = call("plugin:process|restart", {{"path", "/bin/sh"}, {"args", {"-c", "true"}}},
                         [&](const ProgramImage& image) -> Status {
                           ran = image;
                           return fail("Exec format error");
                         });
  ASSERT_TRUE(ran.has_value());
  EXPECT_EQ(ran->path, std::filesystem::read_symlink("/proc/self/exe").string());
  EXPECT_EQ(ran->args,
            (std::vector<std::string>{"/opt/kestu/kestu", "--oculto", "kestuapp://convite/x"}));
  EXPECT_EQ(ran->bus_name, "net.kestudesk.desktop");
  // This copy runs on and tells the page why.
  EXPECT_EQ(outcome.code, kStillRunning);
  EXPECT_FALSE(outcome.answer.ok);
  EXPECT_EQ(outcome.answer.value, "Exec format error");
}

// A folder of files made for one test, removed with it.
class Scratch {
 public:
  Scratch() {
    std::string pattern = std::filesystem::temp_directory_path() / "kestu-process-XXXXXX";
    folder_ = ::mkdtemp(pattern.data());
  }
  ~Scratch() { std::filesystem::remove_all(folder_); }
  std::filesystem::path file(const std::string& name, const std::string& text, mode_t mode) {
    auto path = folder_ / name;
    std::ofstream(path) << text;
    ::chmod(path.c_str(), mode);
    return path;
  }
  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

// The real replacement, aimed at another path.
ImageReplacer replace_with(std::filesystem::path program) {
  return [program](const ProgramImage& image) {
    ProgramImage other = image;
    other.path = program;
    return replace_process_image(other);
  };
}

TEST(ProcessRestart, AProgramThatCannotRunIsAnsweredWithTheSystemsError) {
  Scratch scratch;
  const struct {
    std::filesystem::path program;
    int error;
  } cases[] = {
      {scratch.folder() / "missing", ENOENT},
      {scratch.folder(), EACCES},
      {scratch.file("not-executable", "#!/bin/sh\n", 0644), EACCES},
      {scratch.file("not-a-program", "nothing to run\n", 0755), ENOEXEC},
  };
  for (const auto& c : cases) {
    Outcome outcome = call("plugin:process|restart", Json::object(), replace_with(c.program));
    EXPECT_EQ(outcome.code, kStillRunning) << c.program;
    EXPECT_FALSE(outcome.answer.ok) << c.program;
    EXPECT_EQ(outcome.answer.value, g_strerror(c.error)) << c.program;
  }
}

// How long the bus daemon may take to answer or signal on a loaded machine;
// only a failing test waits this long.
constexpr std::chrono::milliseconds kBusDeadline = std::chrono::seconds(20);

// Owner changes of one name on the session bus, as this thread sees them.
class NameOwners {
 public:
  NameOwners(GDBusConnection* bus, const char* name) : bus_(bus) {
    id_ = g_dbus_connection_signal_subscribe(bus, "org.freedesktop.DBus", "org.freedesktop.DBus",
                                             "NameOwnerChanged", "/org/freedesktop/DBus", name,
                                             G_DBUS_SIGNAL_FLAGS_NONE, &NameOwners::on_signal, this,
                                             nullptr);
  }
  ~NameOwners() { g_dbus_connection_signal_unsubscribe(bus_, id_); }

  // The new owners seen so far ("" for none), once count of them arrived.
  std::vector<std::string> wait_for(std::size_t count) {
    auto deadline = std::chrono::steady_clock::now() + kBusDeadline;
    while (owners_.size() < count && std::chrono::steady_clock::now() < deadline) {
      if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
    }
    return owners_;
  }

 private:
  static void on_signal(GDBusConnection*, const char*, const char*, const char*, const char*,
                        GVariant* parameters, gpointer data) {
    const char *name, *old_owner, *new_owner;
    g_variant_get(parameters, "(&s&s&s)", &name, &old_owner, &new_owner);
    static_cast<NameOwners*>(data)->owners_.push_back(new_owner);
  }

  GDBusConnection* bus_;
  guint id_ = 0;
  std::vector<std::string> owners_;
};

GVariant* call_bus(GDBusConnection* bus, const char* method, GVariant* parameters,
                   const char* reply_type) {
  return g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                     "org.freedesktop.DBus", method, parameters,
                                     G_VARIANT_TYPE(reply_type), G_DBUS_CALL_FLAGS_NONE,
                                     static_cast<int>(kBusDeadline.count()), nullptr, nullptr);
}

TEST(ProcessRestart, AFailedExecOwnsTheInstanceNameAgain) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) GTEST_SKIP() << "no session bus";
  const char* name = "net.kestudesk.desktop";
  GVariant* requested = call_bus(bus, "RequestName", g_variant_new("(su)", name, 4u), "(u)");
  ASSERT_NE(requested, nullptr);
  g_variant_unref(requested);
  const std::string self = g_dbus_connection_get_unique_name(bus);
  NameOwners owners(bus, name);

  Scratch scratch;
  Outcome outcome = call("plugin:process|restart", Json::object(),
                         replace_with(scratch.file("broken-update",
                                                   "\x7f"
                                                   "ELF?",
                                                   0755)));
  EXPECT_EQ(outcome.answer.value, g_strerror(ENOEXEC));
  EXPECT_EQ(outcome.code, kStillRunning);

  // Given up before the exec was tried, taken back after it failed.
  EXPECT_EQ(owners.wait_for(2), (std::vector<std::string>{"", self}));
  GVariant* owner = call_bus(bus, "GetNameOwner", g_variant_new("(s)", name), "(s)");
  ASSERT_NE(owner, nullptr);
  const char* text = nullptr;
  g_variant_get(owner, "(&s)", &text);
  EXPECT_EQ(text, self);
  g_variant_unref(owner);
  g_object_unref(bus);
}

}  // namespace
}  // namespace kestu::shell::process
