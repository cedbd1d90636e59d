// A desktop notification server of the tests' own on the private session
// bus: records what it was asked, answers ids from 1 up, and sends the
// signals a real server sends when a notice is clicked or closed.
#pragma once

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bus_peer.h"

namespace kestu::shell::notification::testing {

// What one Notify call carried. The id of a notice to be replaced is not kept, and of the hints
// only the names are.
struct ReceivedNotice {
  std::string app_name;
  std::string app_icon;
  std::string summary;
  std::string body;
  std::vector<std::string> actions;
  std::vector<std::string> hints;  // the hints' names
  int timeout = 0;
};

// Calls from the bus arrive in answer(), which records them and replies; the test reads the
// records through notices() and close_calls() and sends signals with the emit functions. Both
// lists are touched only under mutex_, while capabilities_ needs no lock because it does not
// change after construction.
class FakeNotificationServer : public tray::testing::BusPeer {
 public:
  explicit FakeNotificationServer(std::vector<std::string> capabilities = {"body", "actions"})
      : capabilities_(std::move(capabilities)) {
    static const GDBusInterfaceVTable vtable = {
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
           GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
          // A C callback cannot carry captures, so the server object comes back through the user
          // data pointer.
          static_cast<FakeNotificationServer*>(self)->answer(method, parameters, invocation);
        },
        nullptr,
        nullptr,
        {}};
    // The object is served before the name is claimed, so a client that sees the name on the bus
    // finds the methods already there.
    serve(R"xml(<node><interface name="org.freedesktop.Notifications">
      <method name="GetCapabilities"><arg type="as" direction="out"/></method>
      <method name="Notify">
        <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
        <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
        <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
        <arg type="u" direction="out"/></method>
      <method name="CloseNotification"><arg type="u" direction="in"/></method>
      </interface></node>)xml",
          "org.freedesktop.Notifications", "/org/freedesktop/Notifications", &vtable);
    // An EXPECT, since the ASSERT macros return from the function and cannot be used in a
    // constructor.
    EXPECT_TRUE(own("org.freedesktop.Notifications"));
  }

  // Hands out a copy made under the lock, so a test can go on reading it while more calls come in.
  std::vector<ReceivedNotice> notices() const {
    std::lock_guard lock(mutex_);
    return notices_;
  }
  std::vector<unsigned> close_calls() const {
    std::lock_guard lock(mutex_);
    return close_calls_;
  }

  // Sends only the signal and leaves the records alone. The id is not checked, which lets a test
  // signal a notice that this server never issued.
  void emit_closed(unsigned id, unsigned reason) {
    emit("NotificationClosed", g_variant_new("(uu)", id, reason));
  }
  void emit_action(unsigned id, const char* action) {
    emit("ActionInvoked", g_variant_new("(us)", id, action));
  }

 private:
  void emit(const char* signal, GVariant* args) {
    // The null destination makes this a broadcast to whoever subscribed. The arguments come with a
    // floating reference that the call takes over, so there is nothing to release here.
    g_dbus_connection_emit_signal(connection(), nullptr, "/org/freedesktop/Notifications",
                                  "org.freedesktop.Notifications", signal, args, nullptr);
  }

  void answer(const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation) {
    if (g_strcmp0(method, "GetCapabilities") == 0) {
      GVariantBuilder list;
      g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
      for (const auto& c : capabilities_) g_variant_builder_add(&list, "s", c.c_str());
      // g_variant_new ends the builder and takes its contents, so the builder needs no clearing.
      return g_dbus_method_invocation_return_value(invocation, g_variant_new("(as)", &list));
    }
    if (g_strcmp0(method, "CloseNotification") == 0) {
      guint32 id = 0;
      g_variant_get(parameters, "(u)", &id);
      {
        // The lock covers only the record and is released before the signal goes out.
        std::lock_guard lock(mutex_);
        close_calls_.push_back(id);
      }
      // As notification servers do: the signal, then the empty reply.
      emit_closed(id, 3);
      return g_dbus_method_invocation_return_value(invocation, nullptr);
    }
    // The interface declares three methods and two are handled above, so what is left is Notify.
    ReceivedNotice notice;
    const gchar *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
    guint32 replaces = 0;
    GVariantIter* actions = nullptr;
    GVariantIter* hints = nullptr;
    // The "&s" texts point into parameters and are copied into the notice below. The array and the
    // dictionary come out as iterators that must be freed, and the timeout is written straight
    // into the notice.
    g_variant_get(parameters, "(&su&s&s&sasa{sv}i)", &app, &replaces, &icon, &summary, &body,
                  &actions, &hints, &notice.timeout);
    notice.app_name = app;
    notice.app_icon = icon;
    notice.summary = summary;
    notice.body = body;
    const gchar* text = nullptr;
    while (g_variant_iter_next(actions, "&s", &text)) notice.actions.push_back(text);
    GVariant* value = nullptr;
    while (g_variant_iter_next(hints, "{&sv}", &text, &value)) {
      notice.hints.push_back(text);
      // Each round hands over a new reference to the value, though only the name is kept.
      g_variant_unref(value);
    }
    g_variant_iter_free(actions);
    g_variant_iter_free(hints);
    guint32 id;
    {
      std::lock_guard lock(mutex_);
      notices_.push_back(std::move(notice));
      // Taken under the same lock as the insertion, so the id is the notice's position counted
      // from 1. The replaced id has no influence: every Notify adds a notice and gets a new id.
      id = static_cast<guint32>(notices_.size());
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", id));
  }

  std::vector<std::string> capabilities_;
  std::vector<ReceivedNotice> notices_;
  std::vector<unsigned> close_calls_;
};

// These tests need the private session bus that dbus-run-session gives them.
#define KESTU_NEED_PRIVATE_BUS()                                              \
  do {                                                                        \
    if (!std::getenv("KESTU_PRIVATE_TEST_BUS"))                               \
      GTEST_SKIP() << "no private session bus (dbus-run-session is missing)"; \
  } while (0)

}  // namespace kestu::shell::notification::testing
