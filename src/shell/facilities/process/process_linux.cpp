// Linux: a restart is an execv of the recorded executable in this process.
// A new process would find this copy still owning the single-instance bus
// name, hand over to it and end; replacing the image keeps the process id and
// lets the new image take the name that this one gives up just before.
#include <fcntl.h>
#include <gio/gio.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/system_error.h"
#include "shell/facilities/process/process_image.h"

namespace kestu::shell::process {
namespace {

constexpr int kBusTimeoutMs = 5000;
constexpr guint32 kReleaseNameReleased = 1;  // org.freedesktop.DBus.ReleaseName's answer
constexpr guint32 kRequestNameDoNotQueue = 4;

// The main thread's signal mask at start, which the next image starts with
// too. Written once at start and read at restart, both on the main thread.
struct StartMask {
  sigset_t mask;
  bool known = false;
};
StartMask& start_mask() {
  static StartMask mask;
  return mask;
}

// The children of every thread of this process, as the kernel lists them.
std::vector<GPid> current_children() {
  std::vector<GPid> children;
  // The iterator's error_code forms throughout: a range-for's step throws.
  std::error_code error;
  for (std::filesystem::directory_iterator task("/proc/self/task", error), end;
       !error && task != end; task.increment(error)) {
    std::ifstream list(task->path() / "children");
    GPid pid = 0;
    while (list >> pid) children.push_back(pid);
  }
  return children;
}

// GLib has waited for the child; nothing else is owed to it.
void forget_child(GPid /*pid*/, gint /*wait_status*/, gpointer /*data*/) {}

// One round trip to the bus daemon about name; 0 when there was no answer.
guint32 ask_bus(GDBusConnection* bus, const char* method, GVariant* parameters) {
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
      parameters, G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMs, nullptr, nullptr);
  if (reply == nullptr) return 0;
  guint32 answer = 0;
  g_variant_get(reply, "(u)", &answer);
  g_variant_unref(reply);
  return answer;
}

// Gives up the single-instance name and waits for the daemon to confirm. The
// connection itself goes when exec closes its socket (GDBus opens it
// close-on-exec), but the daemon may notice that after the new image asked for
// the name; a released name cannot be found owned by a copy that is gone.
class ReleasedBusName {
 public:
  explicit ReleasedBusName(const std::string& name) : name_(name) {
    if (name.empty() || !g_dbus_is_name(name.c_str()) || g_dbus_is_unique_name(name.c_str()))
      return;
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus_ == nullptr) return;
    released_ =
        ask_bus(bus_, "ReleaseName", g_variant_new("(s)", name.c_str())) == kReleaseNameReleased;
  }
  ~ReleasedBusName() {
    if (bus_ != nullptr) g_object_unref(bus_);
  }
  ReleasedBusName(const ReleasedBusName&) = delete;
  ReleasedBusName& operator=(const ReleasedBusName&) = delete;

  // The image was not replaced: own the name again, so that later launches
  // still hand over to this copy.
  void take_back() {
    if (!released_) return;
    ask_bus(bus_, "RequestName", g_variant_new("(su)", name_.c_str(), kRequestNameDoNotQueue));
    released_ = false;
  }

 private:
  std::string name_;
  GDBusConnection* bus_ = nullptr;
  bool released_ = false;
};

// Nothing but the standard streams passes to the next image. The libraries
// open their own descriptors close-on-exec; this also covers any that do not
// (a socket, a file opened without the flag), which would otherwise stay open,
// unused, for the new image's whole life. Harmless if the exec then fails:
// the descriptors stay open here, and a child that should get one is handed
// it explicitly.
void close_descriptors_on_exec() {
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  std::error_code error;
  for (std::filesystem::directory_iterator entry("/proc/self/fd", error), end;
       !error && entry != end; entry.increment(error)) {
    int fd = std::atoi(entry->path().filename().c_str());
    if (fd < 3) continue;
    int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  }
}

}  // namespace

void prepare_image_start() {
  StartMask& start = start_mask();
  start.known = ::pthread_sigmask(SIG_SETMASK, nullptr, &start.mask) == 0;
  // Nothing of this image has started a child yet: any child now is a
  // previous image's (its web processes end once their connection closed). The
  // main loop's child watch waits for each, so none is left a zombie.
  for (GPid child : current_children()) g_child_watch_add(child, forget_child, nullptr);
}

Status replace_process_image(const ProgramImage& image) {
  // What execv would refuse for sure, found while nothing is given up yet.
  struct stat file {};
  if (::stat(image.path.c_str(), &file) != 0) return fail(system_error_text(errno));
  if (!S_ISREG(file.st_mode)) return fail(system_error_text(EACCES));
  if (::access(image.path.c_str(), X_OK) != 0) return fail(system_error_text(errno));

  std::vector<char*> argv;
  for (const std::string& arg : image.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  // Buffered output would be lost with the image.
  std::fflush(nullptr);
  ReleasedBusName name(image.bus_name);
  close_descriptors_on_exec();
  sigset_t mask;
  const bool mask_saved = ::pthread_sigmask(SIG_SETMASK, nullptr, &mask) == 0;
  if (start_mask().known) ::pthread_sigmask(SIG_SETMASK, &start_mask().mask, nullptr);

  ::execv(image.path.c_str(), argv.data());

  const int error = errno;
  if (mask_saved) ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  name.take_back();
  return fail(system_error_text(error));
}

}  // namespace kestu::shell::process
