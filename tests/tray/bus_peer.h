// Peers of the tray icon on the test's own session bus: a client that reads
// the item and calls it, a StatusNotifierWatcher that records registrations,
// and a desktop portal that answers a colour scheme. Each has a connection
// and a thread of its own that serves its calls and signals.
#pragma once

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kestu::tray::testing {

using namespace std::chrono_literals;

// How long a peer waits for the bus daemon or the code under test, another
// process or thread that a loaded machine (ctest -j) may keep waiting for
// seconds. Only a failing test waits this long: every wait ends as soon as
// its condition holds.
inline constexpr std::chrono::milliseconds kPeerDeadline = 20s;
inline constexpr int kCallTimeoutMs = 20000;

class BusPeer {
 public:
  BusPeer() {
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    connection_ = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    g_free(address);
    context_ = g_main_context_new();
    loop_ = g_main_loop_new(context_, FALSE);
    thread_ = std::thread([this] {
      g_main_context_push_thread_default(context_);
      g_main_loop_run(loop_);
      g_main_context_pop_thread_default(context_);
    });
  }
  virtual ~BusPeer() {
    // Registrations are undone on the peer's thread, which then stops.
    run_on_thread([this] {
      for (unsigned id : objects_) g_dbus_connection_unregister_object(connection_, id);
      for (unsigned id : subscriptions_) g_dbus_connection_signal_unsubscribe(connection_, id);
      g_main_loop_quit(loop_);
    });
    thread_.join();
    if (connection_) {
      g_dbus_connection_close_sync(connection_, nullptr, nullptr);
      g_object_unref(connection_);
    }
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }
  BusPeer(const BusPeer&) = delete;
  BusPeer& operator=(const BusPeer&) = delete;

  bool connected() const { return connection_ != nullptr; }
  GDBusConnection* connection() const { return connection_; }

  // A method call's reply, or nullptr with the error's message in error.
  GVariant* call(const std::string& dest, const std::string& path, const std::string& interface,
                 const std::string& method, GVariant* args, std::string* error = nullptr) {
    GError* e = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        connection_, dest.c_str(), path.c_str(), interface.c_str(), method.c_str(), args, nullptr,
        G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &e);
    if (e && error) *error = e->message;
    g_clear_error(&e);
    return reply;
  }

  // A property's value (owned), or nullptr.
  GVariant* property(const std::string& dest, const std::string& path, const std::string& interface,
                     const std::string& name) {
    GVariant* reply = call(dest, path, "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", interface.c_str(), name.c_str()));
    if (!reply) return nullptr;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    g_variant_unref(reply);
    return value;
  }

  // Takes a well-known name, waiting while an earlier peer still holds it
  // (the bus frees a closed peer's names a little later).
  bool own(const std::string& name) {
    const auto end = std::chrono::steady_clock::now() + kPeerDeadline;
    do {
      GVariant* reply =
          call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
               "RequestName", g_variant_new("(su)", name.c_str(), 4u));  // do not queue
      if (!reply) return false;
      guint32 result = 0;
      g_variant_get(reply, "(u)", &result);
      g_variant_unref(reply);
      if (result == 1) return true;  // primary owner
      std::this_thread::sleep_for(2ms);
    } while (std::chrono::steady_clock::now() < end);
    return false;
  }

  // Counts the signal from sender on path and interface.
  void count_signal(const std::string& sender, const std::string& path,
                    const std::string& interface, const std::string& member) {
    run_on_thread([=, this] {
      subscriptions_.push_back(g_dbus_connection_signal_subscribe(
          connection_, sender.c_str(), interface.c_str(), member.c_str(), path.c_str(), nullptr,
          G_DBUS_SIGNAL_FLAGS_NONE,
          [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
             gpointer self) { static_cast<BusPeer*>(self)->bump(); },
          this, nullptr));
      // The bus daemon applies the match rule when it reads it; a call that it
      // answers after it means no signal sent from now on can be missed.
      GVariant* id = g_dbus_connection_call_sync(
          connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
          "GetId", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
      if (id) g_variant_unref(id);
    });
  }
  int signals() const {
    std::lock_guard lock(mutex_);
    return signals_;
  }

 protected:
  // Runs fn on the peer's thread and waits for it.
  void run_on_thread(std::function<void()> fn) {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    struct Job {
      std::function<void()> fn;
      std::mutex* m;
      std::condition_variable* cv;
      bool* done;
    } job{std::move(fn), &m, &cv, &done};
    g_main_context_invoke(
        context_,
        [](gpointer data) -> gboolean {
          auto* j = static_cast<Job*>(data);
          j->fn();
          std::lock_guard lock(*j->m);
          *j->done = true;
          j->cv->notify_all();
          return G_SOURCE_REMOVE;
        },
        &job);
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return done; });
  }

  // Serves interface at path from the peer's thread.
  void serve(const char* xml, const char* interface, const char* path,
             const GDBusInterfaceVTable* vtable) {
    run_on_thread([=, this] {
      GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(xml, nullptr);
      objects_.push_back(g_dbus_connection_register_object(
          connection_, path, g_dbus_node_info_lookup_interface(info, interface), vtable, this,
          nullptr, nullptr));
      g_dbus_node_info_unref(info);
    });
  }

  void bump() {
    std::lock_guard lock(mutex_);
    ++signals_;
  }

  mutable std::mutex mutex_;

 private:
  GDBusConnection* connection_ = nullptr;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  std::thread thread_;
  std::vector<unsigned> objects_;
  std::vector<unsigned> subscriptions_;
  int signals_ = 0;
};

// org.kde.StatusNotifierWatcher: records the service of each registration.
class FakeWatcher : public BusPeer {
 public:
  FakeWatcher() {
    static const GDBusInterfaceVTable vtable = {
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
           GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
          const gchar* service = nullptr;
          g_variant_get(parameters, "(&s)", &service);
          static_cast<FakeWatcher*>(self)->record(service);
          g_dbus_method_invocation_return_value(invocation, nullptr);
        },
        nullptr,
        nullptr,
        {}};
    serve(R"xml(<node><interface name="org.kde.StatusNotifierWatcher">
      <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
      </interface></node>)xml",
          "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", &vtable);
    EXPECT_TRUE(own("org.kde.StatusNotifierWatcher"));
  }
  std::vector<std::string> registered() const {
    std::lock_guard lock(mutex_);
    return registered_;
  }

 private:
  void record(std::string service) {
    std::lock_guard lock(mutex_);
    registered_.push_back(std::move(service));
  }
  std::vector<std::string> registered_;
};

// org.freedesktop.portal.Settings answering Read with value for the
// appearance's colour scheme, counting the reads; change() replaces the
// value and says so with SettingChanged, as a portal does.
class FakePortal : public BusPeer {
 public:
  explicit FakePortal(GVariant* value) : value_(g_variant_ref_sink(value)) {
    static const GDBusInterfaceVTable vtable = {
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
           GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
          const gchar* ns = nullptr;
          const gchar* key = nullptr;
          g_variant_get(parameters, "(&s&s)", &ns, &key);
          auto* portal = static_cast<FakePortal*>(self);
          portal->count_read();
          if (g_strcmp0(ns, "org.freedesktop.appearance") || g_strcmp0(key, "color-scheme"))
            return g_dbus_method_invocation_return_dbus_error(
                invocation, "org.freedesktop.portal.Error.NotFound", "no such setting");
          g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", portal->value_));
        },
        nullptr,
        nullptr,
        {}};
    serve(R"xml(<node><interface name="org.freedesktop.portal.Settings">
      <method name="Read"><arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="v" direction="out"/></method>
      <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
      </interface></node>)xml",
          "org.freedesktop.portal.Settings", "/org/freedesktop/portal/desktop", &vtable);
    EXPECT_TRUE(own("org.freedesktop.portal.Desktop"));
  }
  ~FakePortal() override { g_variant_unref(value_); }

  int reads() const {
    std::lock_guard lock(mutex_);
    return reads_;
  }

  void change(GVariant* value) {
    g_variant_ref_sink(value);
    run_on_thread([&] {
      g_variant_unref(value_);
      value_ = value;
      g_dbus_connection_emit_signal(connection(), nullptr, "/org/freedesktop/portal/desktop",
                                    "org.freedesktop.portal.Settings", "SettingChanged",
                                    g_variant_new("(ssv)", "org.freedesktop.appearance",
                                                  "color-scheme", value_),
                                    nullptr);
    });
  }

 private:
  void count_read() {
    std::lock_guard lock(mutex_);
    ++reads_;
  }
  GVariant* value_;
  int reads_ = 0;
};

// The bus tests need the private session bus of bus_main.cpp.
#define KESTU_NEED_TEST_BUS()                                                            \
  do {                                                                                   \
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS") || !std::getenv("KESTU_TRAY_TEST_BUS")) \
      GTEST_SKIP() << "no private session bus (dbus-run-session is missing)";            \
  } while (0)

// Polls until pred holds, running step first each time; false after deadline.
inline bool eventually(const std::function<bool()>& pred, const std::function<void()>& step = {},
                       std::chrono::milliseconds deadline = kPeerDeadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    if (step) step();
    if (pred()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(2ms);
  }
}

}  // namespace kestu::tray::testing
