// The desktop's notification server, org.freedesktop.Notifications on the
// session bus (Desktop Notifications Specification 1.2). Every bus call is
// made from a thread of the notifier's own and answered there, so neither
// the main loop nor a worker ever waits on the server.
#include <gio/gio.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <utility>

#include "base/callback_guard.h"
#include "base/start_thread.h"
#include "shell/facilities/notification/notifier.h"

namespace kestu::shell::notification {
namespace {

constexpr const char* kServerName = "org.freedesktop.Notifications";
constexpr const char* kServerPath = "/org/freedesktop/Notifications";
constexpr const char* kServerInterface = "org.freedesktop.Notifications";
// A server that the bus starts on the first call may take a moment.
constexpr int kCallTimeoutMs = 10000;
// The action a click on the notice's body invokes.
constexpr const char* kDefaultAction = "default";
constexpr const char* kDefaultActionLabel = "Abrir";

std::string error_text(const GError* error) {
  if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
      g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER))
    return "notification: no notification server on the session bus";
  GError* copy = g_error_copy(error);
  g_dbus_error_strip_remote_error(copy);
  std::string text = std::string("notification: ") + copy->message;
  g_error_free(copy);
  return text;
}

// Texts on the bus must be UTF-8 without NUL; the page's are made so.
std::string bus_text(const std::string& text) {
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string out = valid;
  g_free(valid);
  return out;
}

// The "image-data" hint (iiibiiay) of an RGBA image; null for a broken one.
GVariant* image_hint(const std::optional<IconImage>& image) {
  if (!image || image->width == 0 || image->height == 0 ||
      image->rgba.size() != std::size_t{image->width} * image->height * 4)
    return nullptr;
  GVariant* bytes =
      g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, image->rgba.data(), image->rgba.size(), 1);
  return g_variant_ref_sink(g_variant_new(
      "(iiibii@ay)", static_cast<gint32>(image->width), static_cast<gint32>(image->height),
      static_cast<gint32>(image->width * 4), TRUE, 8, 4, bytes));
}

bool has_capability(GVariant* reply, const char* name) {
  GVariantIter* iter = nullptr;
  g_variant_get(reply, "(as)", &iter);
  const gchar* item = nullptr;
  bool found = false;
  while (!found && g_variant_iter_next(iter, "&s", &item)) found = g_strcmp0(item, name) == 0;
  g_variant_iter_free(iter);
  return found;
}

CloseReason close_reason(guint32 code) {
  switch (code) {
    case 1:
      return CloseReason::Expired;
    case 2:
      return CloseReason::Dismissed;
    case 3:
      return CloseReason::Closed;
    default:
      return CloseReason::Unknown;
  }
}

// The connection, the signal subscriptions and the thread that serves them.
// Shared with that thread, so whichever of the two lets go last frees it.
class NoticeBus : public std::enable_shared_from_this<NoticeBus> {
 public:
  explicit NoticeBus(NotifierSetup setup)
      : setup_(std::move(setup)),
        image_(image_hint(setup_.app_image)),
        context_(g_main_context_new()),
        loop_(g_main_loop_new(context_, FALSE)),
        cancellable_(g_cancellable_new()) {}

  ~NoticeBus() {
    if (connection_) {
      g_dbus_connection_close_sync(connection_, nullptr, nullptr);
      g_object_unref(connection_);
    }
    g_object_unref(cancellable_);
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
    if (image_) g_variant_unref(image_);
  }

  // Starts our thread unless it runs already. A refused thread is tried
  // again on the next use; until then every request fails with the reason.
  Status start() {
    std::lock_guard lock(start_mutex_);
    if (thread_.joinable()) return {};
    auto thread = start_thread([self = shared_from_this()] {
      g_main_context_push_thread_default(self->context_);
      g_main_loop_run(self->loop_);
      g_main_context_pop_thread_default(self->context_);
    });
    if (!thread) return std::move(thread).take_error();
    thread_ = std::move(*thread);
    return {};
  }

  // Cancels what is under way (each caller hears of it) and ends the thread.
  void stop() {
    if (!thread_.joinable()) return;  // never started: nothing under way
    post([this] {
      stopping_ = true;
      g_cancellable_cancel(cancellable_);
      unsubscribe();
      if (pending_ == 0) g_main_loop_quit(loop_);
    });
    // The last reference to the application may be dropped on our own thread
    // while it delivers an event; it then ends by itself.
    if (std::this_thread::get_id() == thread_.get_id())
      thread_.detach();
    else if (thread_.joinable())
      thread_.join();
  }

  void probe(std::function<void(bool)> done) {
    post([this, done = std::move(done)] {
      call("GetCapabilities", nullptr, "(as)",
           [done](Result<GVariant*> reply) { done(reply.ok()); });
    });
  }

  void show(Notice notice, std::function<void(Result<NoticeId>)> done) {
    post([this, notice = std::move(notice), done = std::move(done)]() mutable {
      // The capabilities decide whether the body is markup and whether a
      // click can be reported; asked each time, as the server may change.
      call("GetCapabilities", nullptr, "(as)",
           [this, notice = std::move(notice), done](Result<GVariant*> caps) mutable {
             if (!caps) return done(fail(caps.error()));
             notify(std::move(notice), has_capability(*caps, "body-markup"),
                    has_capability(*caps, "actions"), std::move(done));
           });
    });
  }

  void close(NoticeId id, std::function<void(Status)> done) {
    post([this, id, done = std::move(done)] {
      if (!is_active(id)) return done({});
      call("CloseNotification", g_variant_new("(u)", id), nullptr,
           [this, id, done](Result<GVariant*> reply) {
             if (!reply) {
               // What servers answer for a notice that is already gone.
               if (!is_active(id)) return done({});
               return done(fail(reply.error()));
             }
             forget(id);
             done({});
           });
    });
  }

  std::vector<NoticeId> active() const {
    std::lock_guard lock(mutex_);
    return active_;
  }

 private:
  using CallDone = std::function<void(Result<GVariant*>)>;

  // From any thread to ours, always queued.
  void post(std::function<void()> job) {
    GSource* source = g_idle_source_new();
    g_source_set_callback(
        source,
        [](gpointer data) -> gboolean {
          guarded("notification job", *static_cast<std::function<void()>*>(data));
          return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(job)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    g_source_attach(source, context_);
    g_source_unref(source);
  }

  // Our thread. Connects on first use and again after the bus went away.
  Result<GDBusConnection*> connection() {
    if (connection_ && g_dbus_connection_is_closed(connection_)) {
      unsubscribe();
      g_clear_object(&connection_);
      std::lock_guard lock(mutex_);
      active_.clear();
    }
    if (connection_) return connection_;
    GError* error = nullptr;
    gchar* address = setup_.bus_address.empty()
                         ? g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error)
                         : g_strdup(setup_.bus_address.c_str());
    if (address) {
      connection_ = g_dbus_connection_new_for_address_sync(
          address,
          static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                            G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
          nullptr, cancellable_, &error);
      g_free(address);
    }
    if (!connection_) {
      std::string text = std::string("notification: no session bus: ") +
                         (error ? error->message : "unknown error");
      g_clear_error(&error);
      return fail(std::move(text));
    }
    g_dbus_connection_set_exit_on_close(connection_, FALSE);
    subscribe("NotificationClosed");
    subscribe("ActionInvoked");
    return connection_;
  }

  void subscribe(const char* member) {
    subscriptions_.push_back(g_dbus_connection_signal_subscribe(
        connection_, kServerName, kServerInterface, member, kServerPath, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
           GVariant* parameters, gpointer self) {
          guarded("notification signal",
                  [&] { static_cast<NoticeBus*>(self)->on_signal(signal, parameters); });
        },
        this, nullptr));
  }

  void unsubscribe() {
    for (unsigned id : subscriptions_) g_dbus_connection_signal_unsubscribe(connection_, id);
    subscriptions_.clear();
  }

  // The server signals every client about every notice: only ours count.
  void on_signal(const gchar* signal, GVariant* parameters) {
    NoticeEvent event{};
    if (g_strcmp0(signal, "NotificationClosed") == 0 &&
        g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
      guint32 reason = 0;
      g_variant_get(parameters, "(uu)", &event.id, &reason);
      if (!forget(event.id)) return;
      event.kind = NoticeEvent::Kind::Closed;
      event.reason = close_reason(reason);
    } else if (g_strcmp0(signal, "ActionInvoked") == 0 &&
               g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
      const gchar* action = nullptr;
      g_variant_get(parameters, "(u&s)", &event.id, &action);
      if (!is_active(event.id)) return;
      event.kind = NoticeEvent::Kind::Action;
      event.action = action;
    } else {
      return;
    }
    if (setup_.on_event) setup_.on_event(event);
  }

  void notify(Notice notice, bool markup, bool actions,
              std::function<void(Result<NoticeId>)> done) {
    std::string body = bus_text(notice.body);
    if (markup) {
      gchar* escaped = g_markup_escape_text(body.c_str(), -1);
      body = escaped;
      g_free(escaped);
    }
    GVariantBuilder action_list;
    g_variant_builder_init(&action_list, G_VARIANT_TYPE("as"));
    if (actions) {
      g_variant_builder_add(&action_list, "s", kDefaultAction);
      g_variant_builder_add(&action_list, "s", kDefaultActionLabel);
    }
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    // The image outranks app_icon on the server: only without a named icon.
    if (notice.icon_name.empty() && image_)
      g_variant_builder_add(&hints, "{sv}", "image-data", image_);
    GVariant* args =
        g_variant_new("(susssasa{sv}i)", setup_.app_name.c_str(), 0u, notice.icon_name.c_str(),
                      bus_text(notice.title).c_str(), body.c_str(), &action_list, &hints, -1);
    call("Notify", args, "(u)", [this, done](Result<GVariant*> reply) {
      if (!reply) return done(fail(reply.error()));
      guint32 id = 0;
      g_variant_get(*reply, "(u)", &id);
      {
        std::lock_guard lock(mutex_);
        if (std::find(active_.begin(), active_.end(), id) == active_.end()) active_.push_back(id);
      }
      done(NoticeId{id});
    });
  }

  // Our thread. args is floating (or null) and consumed.
  void call(const char* method, GVariant* args, const char* reply_type, CallDone done) {
    if (stopping_) {
      if (args) g_variant_unref(g_variant_ref_sink(args));
      return done(fail("notification: shutting down"));
    }
    auto bus = connection();
    if (!bus) {
      if (args) g_variant_unref(g_variant_ref_sink(args));
      return done(fail(bus.error()));
    }
    struct Pending {
      NoticeBus* self;
      CallDone done;
    };
    ++pending_;
    g_dbus_connection_call(
        *bus, kServerName, kServerPath, kServerInterface, method, args,
        reply_type ? G_VARIANT_TYPE(reply_type) : nullptr, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs,
        cancellable_,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
          GError* error = nullptr;
          GVariant* reply =
              g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
          guarded("notification reply", [&] {
            if (reply) {
              pending->done(reply);
            } else {
              pending->done(fail(error_text(error)));
            }
          });
          if (reply) g_variant_unref(reply);
          if (error) g_error_free(error);
          NoticeBus* self = pending->self;
          if (--self->pending_ == 0 && self->stopping_) g_main_loop_quit(self->loop_);
        },
        new Pending{this, std::move(done)});
  }

  bool is_active(NoticeId id) const {
    std::lock_guard lock(mutex_);
    return std::find(active_.begin(), active_.end(), id) != active_.end();
  }
  // False when id was not ours (or already gone).
  bool forget(NoticeId id) {
    std::lock_guard lock(mutex_);
    return std::erase(active_, id) > 0;
  }

  const NotifierSetup setup_;
  GVariant* const image_;  // the "image-data" hint of the program's icon, or null
  GMainContext* const context_;
  GMainLoop* const loop_;
  GCancellable* const cancellable_;
  std::mutex start_mutex_;
  std::thread thread_;

  // --- our thread only ---
  GDBusConnection* connection_ = nullptr;
  std::vector<unsigned> subscriptions_;
  unsigned pending_ = 0;
  bool stopping_ = false;

  // --- any thread ---
  mutable std::mutex mutex_;
  std::vector<NoticeId> active_;
};

class DbusNotifier final : public Notifier {
 public:
  explicit DbusNotifier(NotifierSetup setup) : bus_(std::make_shared<NoticeBus>(std::move(setup))) {
    (void)bus_->start();
  }
  ~DbusNotifier() override { bus_->stop(); }

  void probe(std::function<void(bool)> done) override {
    if (!bus_->start()) return done(false);
    bus_->probe(std::move(done));
  }
  void show(Notice notice, std::function<void(Result<NoticeId>)> done) override {
    if (auto started = bus_->start(); !started) return done(std::move(started).take_error());
    bus_->show(std::move(notice), std::move(done));
  }
  void close(NoticeId id, std::function<void(Status)> done) override {
    if (auto started = bus_->start(); !started) return done(std::move(started).take_error());
    bus_->close(id, std::move(done));
  }
  std::vector<NoticeId> active() const override { return bus_->active(); }

 private:
  std::shared_ptr<NoticeBus> bus_;
};

}  // namespace

std::unique_ptr<Notifier> make_desktop_notifier(NotifierSetup setup) {
  return std::make_unique<DbusNotifier>(std::move(setup));
}

}  // namespace kestu::shell::notification
