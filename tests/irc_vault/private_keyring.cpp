/*
 * Runs a gnome-keyring-daemon in throwaway folders on the test process's session bus and lets a
 * test lock, unlock, freeze and identify it. start() turns down an unsuitable environment before
 * it creates anything, then spawns the daemon, hands it the password and polls until the Secret
 * Service name has an owner. Locking and unlocking go over D-Bus, while pause and resume are
 * signals to the process, so a paused daemon answers neither until it is resumed. run_process
 * stands apart and runs command-line tools.
 */
#include "private_keyring.h"

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace kestu::irc::testing {
namespace {

constexpr const char* kSecretsName = "org.freedesktop.secrets";
constexpr auto kStartDeadline = std::chrono::seconds(15);
// Shared by start(), which unlocks the login collection with it, and unlock_default_collection(),
// which must present the same text again.
constexpr const char* kPassword = "test-password";

// Takes ownership of the error: it is freed here, so the caller must not touch it afterwards. Null
// is accepted and gives a fixed text.
std::string take_message(GError* error) {
  std::string text = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return text;
}

// GIO hands out one shared connection per process with a new reference for each call, so a
// non-null result needs its own g_object_unref. On null, why holds the reason.
GDBusConnection* session_bus(std::string& why) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) why = take_message(error);
  return bus;
}

bool name_has_owner(GDBusConnection* bus, const char* name) {
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
      nullptr);
  // A failed call counts as "no owner", so the polling in start() simply tries again.
  if (reply == nullptr) return false;
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned;
}

}  // namespace

PrivateKeyring::Started PrivateKeyring::start() {
  gchar* daemon_path = g_find_program_in_path("gnome-keyring-daemon");
  if (daemon_path == nullptr) {
    return {Outcome::Skip, "gnome-keyring-daemon is not installed (Debian: gnome-keyring)", {}};
  }
  g_free(daemon_path);
  // Without this variable GIO would look for a session bus by other means and could reach the
  // desktop user's own.
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
    return {Outcome::Skip, "no session bus of the test's own: run under dbus-run-session", {}};
  }
  std::string why;
  GDBusConnection* bus = session_bus(why);
  if (bus == nullptr) return {Outcome::Skip, "session bus not reachable: " + why, {}};
  const bool taken = name_has_owner(bus, kSecretsName);
  if (taken) {
    g_object_unref(bus);
    return {Outcome::Skip,
            "a Secret Service already runs on this bus; the tests use only one of "
            "their own (run under dbus-run-session)",
            {}};
  }

  // Held from here on by the unique_ptr, so a later failure return also runs the destructor, which
  // ends a started daemon and removes the folders. make_unique cannot reach the private
  // constructor.
  std::unique_ptr<PrivateKeyring> keyring(new PrivateKeyring());
  // The process id keeps test processes that run at once apart: process 4321 gets
  // kestu-keyring-4321. Process ids are reused, so a folder of that name may be left from an
  // earlier run and is emptied first.
  keyring->root_ =
      std::filesystem::temp_directory_path() / ("kestu-keyring-" + std::to_string(::getpid()));
  std::filesystem::remove_all(keyring->root_);
  for (const char* sub : {"home", "data", "config", "cache", "run"}) {
    std::filesystem::create_directories(keyring->root_ / sub);
  }
  // XDG_RUNTIME_DIR has to be accessible to its owner alone, mode 0700.
  std::filesystem::permissions(keyring->root_ / "run", std::filesystem::perms::owner_all);

  GSubprocessLauncher* launcher = g_subprocess_launcher_new(
      GSubprocessFlags(G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_SILENCE |
                       G_SUBPROCESS_FLAGS_STDERR_SILENCE));
  auto set = [&](const char* name, const char* sub) {
    g_subprocess_launcher_setenv(launcher, name, (keyring->root_ / sub).c_str(), TRUE);
  };
  set("HOME", "home");
  set("XDG_DATA_HOME", "data");
  set("XDG_CONFIG_HOME", "config");
  set("XDG_CACHE_HOME", "cache");
  set("XDG_RUNTIME_DIR", "run");
  g_subprocess_launcher_unsetenv(launcher, "DISPLAY");
  // --foreground keeps the service in the spawned process; the signals and the process id check in
  // owns_the_service() rely on that. --unlock makes the daemon read the password from its standard
  // input.
  const gchar* argv[] = {"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets",
                         nullptr};
  GError* error = nullptr;
  keyring->daemon_ = g_subprocess_launcher_spawnv(launcher, argv, &error);
  g_object_unref(launcher);
  if (keyring->daemon_ == nullptr) {
    g_object_unref(bus);
    return {Outcome::Failed, "gnome-keyring-daemon did not start: " + take_message(error), {}};
  }
  // The password of the login collection; it must not be empty.
  GOutputStream* in = g_subprocess_get_stdin_pipe(keyring->daemon_);
  g_output_stream_write_all(in, kPassword, std::strlen(kPassword), nullptr, nullptr, nullptr);
  // Closing the pipe marks the end of the password.
  g_output_stream_close(in, nullptr, nullptr);

  const auto deadline = std::chrono::steady_clock::now() + kStartDeadline;
  bool owned = false;
  // The name is looked up before the clock, so there is at least one lookup, and an owner found on
  // the last one still counts as success.
  while (!(owned = name_has_owner(bus, kSecretsName)) &&
         std::chrono::steady_clock::now() < deadline) {
    g_usleep(10'000);  // polling interval; the deadline bounds the wait
  }
  g_object_unref(bus);
  if (!owned) return {Outcome::Failed, "the Secret Service did not appear on the bus", {}};
  return {Outcome::Ready, {}, std::move(keyring)};
}

PrivateKeyring::~PrivateKeyring() {
  if (daemon_ != nullptr) {
    g_subprocess_send_signal(daemon_, SIGCONT);  // a stopped daemon would never end
    g_subprocess_send_signal(daemon_, SIGTERM);
    // Waits for the daemon to exit before its folders are removed, so it cannot write into them
    // during the removal.
    g_subprocess_wait(daemon_, nullptr, nullptr);
    g_object_unref(daemon_);
  }
  std::error_code ignored;
  // The overload with an error code does not throw on a file system error, which inside a
  // destructor would end the program.
  std::filesystem::remove_all(root_, ignored);
}

void PrivateKeyring::pause() {
  g_subprocess_send_signal(daemon_, SIGSTOP);
}

void PrivateKeyring::resume() {
  g_subprocess_send_signal(daemon_, SIGCONT);
}

// Asks the bus itself for the process id behind the name and compares it with the spawned
// daemon's, as text: 4321 matches "4321". A failed call, a name without an owner or a daemon that
// has already exited gives false.
bool PrivateKeyring::owns_the_service() {
  std::string why;
  GDBusConnection* bus = session_bus(why);
  if (bus == nullptr) return false;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "GetConnectionUnixProcessID", g_variant_new("(s)", kSecretsName), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  g_object_unref(bus);
  if (reply == nullptr) return false;
  guint32 pid = 0;
  g_variant_get(reply, "(u)", &pid);
  g_variant_unref(reply);
  const gchar* ours = g_subprocess_get_identifier(daemon_);
  return ours != nullptr && std::to_string(pid) == ours;
}

namespace {

// One call on the Secret Service's main object; the reply, or null and why.
GVariant* call_service(GDBusConnection* bus, const char* interface, const char* method,
                       GVariant* args, const char* reply_type, std::string& why) {
  // Takes over the floating args; the caller must unref a non-null reply. A reply of another type
  // than reply_type also comes back as null with a reason.
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(bus, kSecretsName, "/org/freedesktop/secrets",
                                                interface, method, args, G_VARIANT_TYPE(reply_type),
                                                G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  if (reply == nullptr) why = take_message(error);
  return reply;
}

constexpr const char* kService = "org.freedesktop.Secret.Service";

// The object path of the "default" alias.
std::string default_collection(GDBusConnection* bus, std::string& why) {
  GVariant* alias =
      call_service(bus, kService, "ReadAlias", g_variant_new("(s)", "default"), "(o)", why);
  if (alias == nullptr) return {};
  const gchar* path = nullptr;
  // "&o" borrows the path from the reply, so it is copied into out before the reply is released.
  g_variant_get(alias, "(&o)", &path);
  std::string out = path;
  g_variant_unref(alias);
  return out;
}

}  // namespace

std::string PrivateKeyring::lock_default_collection() {
  std::string why;
  GDBusConnection* bus = session_bus(why);
  if (bus == nullptr) return why;
  const auto path = default_collection(bus, why);
  // An empty path means that ReadAlias failed and why already tells the reason, which is then
  // returned.
  if (!path.empty()) {
    const gchar* paths[] = {path.c_str(), nullptr};
    GVariant* locked =
        call_service(bus, kService, "Lock", g_variant_new("(^ao)", paths), "(aoo)", why);
    if (locked) g_variant_unref(locked);
  }
  g_object_unref(bus);
  return why;
}

std::string PrivateKeyring::unlock_default_collection() {
  std::string why;
  GDBusConnection* bus = session_bus(why);
  if (bus == nullptr) return why;
  const auto path = default_collection(bus, why);
  GVariant* session = nullptr;
  if (!path.empty()) {
    session = call_service(bus, kService, "OpenSession",
                           g_variant_new("(sv)", "plain", g_variant_new_string("")), "(vo)", why);
  }
  if (session != nullptr) {
    const gchar* session_path = nullptr;
    GVariant* output = nullptr;
    // output is a new reference to release, while session_path points into session and is valid
    // only as long as that is held.
    g_variant_get(session, "(v&o)", &output, &session_path);
    // The Secret Service's secret structure: session path, parameters, value and content type. A
    // "plain" session does not encrypt, so the value is the 13 bytes of the password, without the
    // closing NUL.
    GVariant* secret = g_variant_new(
        "(o@ay@ays)", session_path, g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1),
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, kPassword, std::strlen(kPassword), 1),
        "text/plain");
    GVariant* unlocked = call_service(
        bus, "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface",
        "UnlockWithMasterPassword", g_variant_new("(o@(oayays))", path.c_str(), secret), "()", why);
    if (unlocked) g_variant_unref(unlocked);
    g_variant_unref(output);
    g_variant_unref(session);
  }
  g_object_unref(bus);
  return why;
}

// argv must hold at least the program name. The pointers in args borrow from argv's strings, and
// the null entry ends the list for GLib.
ProcessResult run_process(const std::vector<std::string>& argv, const std::string& input) {
  std::vector<const gchar*> args;
  for (const auto& arg : argv) args.push_back(arg.c_str());
  args.push_back(nullptr);
  GError* error = nullptr;
  GSubprocess* process = g_subprocess_newv(
      args.data(), GSubprocessFlags(G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_PIPE),
      &error);
  if (process == nullptr) {
    g_error_free(error);
    // The default result stands for a program that could not be started: status -1 and no output.
    return {};
  }
  GBytes* in = g_bytes_new(input.data(), input.size());
  GBytes* out = nullptr;
  ProcessResult result;
  // Feeds the input, closes the pipe, collects the output and waits for the exit. Success here
  // does not depend on the exit status: a tool that ends with 1 still gets its output and the 1
  // recorded.
  if (g_subprocess_communicate(process, in, nullptr, &out, nullptr, nullptr)) {
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(out, &size));
    // GBytes may give a null pointer for empty output; the empty literal keeps assign from
    // receiving null.
    result.out.assign(data == nullptr ? "" : data, size);
    // An exit status exists only after a normal exit, so a process killed by a signal reports -1.
    result.exit_status =
        g_subprocess_get_if_exited(process) ? g_subprocess_get_exit_status(process) : -1;
  }
  if (out) g_bytes_unref(out);
  g_bytes_unref(in);
  g_object_unref(process);
  return result;
}

}  // namespace kestu::irc::testing
