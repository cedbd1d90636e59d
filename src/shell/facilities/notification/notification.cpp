/*
 * Answers the pages' notification commands. handle_command looks the name up in kTable and runs
 * its handler, which checks the arguments and either answers at once or passes a callback to the
 * notifier that answers later. Commands that start several notifier calls join their results in a
 * Gather. initialize creates the notifier, and until then the commands in the table are rejected.
 * Notice events take a separate path, from the notifier straight to listeners_.
 */
#include "shell/facilities/notification/notification.h"

#include <mutex>
#include <utility>
#include <vector>

#include "shell/app.h"
#include "shell/commands/command_args.h"
#include "shell/facilities/notification/notice_options.h"

namespace kestu::shell::notification {
namespace {

// A payload that holds no JSON reads as an empty object. It is static because the function returns
// a reference.
const Json& payload_of(const Invoke& call) {
  static const Json empty = Json::object();
  const Json* payload = std::get_if<Json>(&call.payload);
  return payload ? *payload : empty;
}

const char* permission_text(bool granted) {
  return granted ? "granted" : "denied";
}

// Answers reply once all of its parts finished: with their values in order,
// or, when one failed, with the first failure.
class Gather {
 public:
  // With no parts, finish would never be called, so the empty array is answered here; an empty
  // batch relies on this.
  Gather(std::size_t parts, Reply reply) : values_(parts), left_(parts), reply_(std::move(reply)) {
    if (parts == 0) reply_.resolve(Json::array());
  }
  // Call it exactly once for each index. The index fixes a value's place whatever order the parts
  // end in, and the lock is needed because parts may finish on the notifier's thread.
  void finish(std::size_t index, Result<Json> part) {
    std::lock_guard lock(mutex_);
    if (part.ok())
      values_[index] = std::move(part).value();
    else if (!error_)
      error_ = part.error();
    // A failure doesn't answer early: with three parts of which the first to finish fails, left_
    // goes 3, 2, 1, 0 and the rejection is sent at 0. The error kept is the first in time, not the
    // one with the lowest index.
    if (--left_ > 0) return;
    if (error_)
      reply_.reject(*error_);
    else
      reply_.resolve(Json(std::move(values_)));
  }

 private:
  std::mutex mutex_;
  std::vector<Json> values_;
  std::size_t left_;
  std::optional<std::string> error_;
  Reply reply_;
};

void resolve_id(const Reply& reply, Result<NoticeId> id) {
  if (id)
    reply.resolve(*id);
  else
    reply.reject(id.error());
}

}  // namespace

// The group's commands. The desktop has no schedule, no channels and no
// action types: those answer as empty without effect.
struct Commands {
  using Handler = void (*)(NotificationFacility&, Invoke&);
  struct Row {
    std::string_view name;
    Handler handler;
  };

  static void is_permission_granted(NotificationFacility& f, Invoke& call) {
    // The reply is copied into the callback because call is only a reference and the answer may
    // come after this handler has returned.
    f.notifier_->probe([reply = call.reply](bool reachable) { reply.resolve(reachable); });
  }
  // request_permission, permission_state, check_permissions: nobody is asked.
  static void permission(NotificationFacility& f, Invoke& call) {
    f.notifier_->probe(
        [reply = call.reply](bool reachable) { reply.resolve(permission_text(reachable)); });
  }
  // notify, show: one notice; answers its id.
  static void show(NotificationFacility& f, Invoke& call) {
    auto notice = notice_from_options(options_of(payload_of(call)), call.name);
    if (!notice) return call.reply.reject(notice.error());
    f.notifier_->show(std::move(notice).value(),
                      [reply = call.reply](Result<NoticeId> id) { resolve_id(reply, id); });
  }
  // {notifications: [options…]}: every notice checked before any is shown;
  // answers their ids in order.
  static void batch(NotificationFacility& f, Invoke& call) {
    const Json* list = commands::argument(call, "notifications");
    if (!list || !list->is_array())
      return commands::reject_args(call, "notifications", "expected a list of options");
    std::vector<Notice> notices;
    // An entry may be the options themselves or an object that wraps them in "options", as with a
    // single notice.
    for (const Json& options : *list) {
      auto notice = notice_from_options(options_of(options), call.name);
      if (!notice) return call.reply.reject(notice.error());
      notices.push_back(std::move(notice).value());
    }
    // The callbacks share ownership of the Gather, so it lives until the last of them is gone,
    // well after this function returns.
    auto gather = std::make_shared<Gather>(notices.size(), call.reply);
    for (std::size_t i = 0; i < notices.size(); ++i)
      f.notifier_->show(std::move(notices[i]), [gather, i](Result<NoticeId> id) {
        gather->finish(i, id ? Result<Json>(Json(*id)) : fail(id.error()));
      });
  }
  // cancel, remove_active: the listed ids, or every active notice.
  static void close(NotificationFacility& f, Invoke& call) {
    auto listed = ids_from_payload(payload_of(call), call.name);
    if (!listed) return call.reply.reject(listed.error());
    // The default is a snapshot of the active ids, so a notice that becomes active later is not
    // closed by this call. An empty list given by the page stays empty and closes nothing.
    std::vector<NoticeId> ids = listed->value_or(f.notifier_->active());
    // The closes' answers are gathered, then the call answers null.
    Reply done([reply = call.reply](bool ok, Json value) {
      // On success the gathered array of nulls is replaced by a single null; on failure the value
      // is the error and is passed on.
      ok ? reply.resolve(nullptr) : reply.reject(value);
    });
    if (ids.empty()) return done.resolve(nullptr);
    auto gather = std::make_shared<Gather>(ids.size(), done);
    for (std::size_t i = 0; i < ids.size(); ++i)
      f.notifier_->close(ids[i], [gather, i](Status closed) {
        // Status carries no value, so a successful close counts as a null part.
        gather->finish(i, closed ? Result<Json>(Json()) : fail(closed.error()));
      });
  }
  static void get_active(NotificationFacility& f, Invoke& call) {
    // Answered at once from the notifier's own list of ids, without a callback.
    call.reply.resolve(f.notifier_->active());
  }
  static void empty_list(NotificationFacility&, Invoke& call) { call.reply.resolve(Json::array()); }
  static void nothing(NotificationFacility&, Invoke& call) { call.reply.resolve(nullptr); }
  // {event: "actionPerformed" | "closed"}: the calling window receives the
  // event's host event from now on; answers the listener's id.
  static void register_listener(NotificationFacility& f, Invoke& call) {
    const Json* event = commands::argument(call, "event");
    std::optional<unsigned> id;
    // id stays empty when the event is missing, isn't a text or is a name that add doesn't know,
    // so one rejection below covers all three.
    if (event && event->is_string())
      id = f.listeners_->add(event->get_ref<const std::string&>(), call.window_label,
                             call.app_state);
    if (!id)
      return commands::reject_args(
          call, "event",
          "expected \"" + std::string(kActionPerformed) + "\" or \"" + std::string(kClosed) + "\"");
    call.reply.resolve(*id);
  }
  // {id}: an unknown id is no error (the listener is gone either way).
  static void remove_listener(NotificationFacility& f, Invoke& call) {
    const Json* id = commands::argument(call, "id");
    if (!id || !id->is_number_unsigned())
      return commands::reject_args(call, "id", "expected a listener id");
    f.listeners_->remove(id->get<unsigned>());
    call.reply.resolve(nullptr);
  }

  // Names are matched exactly and the first matching row wins, so keep them unique. Handlers
  // shared by several rows can tell them apart only by call.name.
  static constexpr Row kTable[] = {
      {"is_permission_granted", is_permission_granted},
      {"request_permission", permission},
      {"permission_state", permission},
      {"check_permissions", permission},
      {"notify", show},
      {"show", show},
      {"batch", batch},
      {"cancel", close},
      {"remove_active", close},
      {"get_active", get_active},
      {"get_pending", empty_list},
      {"list_channels", empty_list},
      {"register_action_types", nothing},
      {"create_channel", nothing},
      {"delete_channel", nothing},
      {"register_listener", register_listener},
      {"remove_listener", remove_listener},
  };
};

NotificationFacility::NotificationFacility(std::string bus_address)
    : bus_address_(std::move(bus_address)) {}

NotificationFacility::~NotificationFacility() = default;

Status NotificationFacility::initialize(App& app, const Json& /*settings*/) {
  const Context& context = app.context();
  // The event callback holds its own share of the listeners instead of this, so events on the
  // notifier's thread don't touch the facility object.
  notifier_ = make_desktop_notifier(NotifierSetup{
      .app_name = context.config.identity.product_name,
      .app_image = context.default_window_icon,
      .bus_address = bus_address_,
      .on_event = [listeners = listeners_](const NoticeEvent& event) { listeners->deliver(event); },
  });
  return {};
}

bool NotificationFacility::handle_command(App& /*app*/, std::string_view command, Invoke& call) {
  for (const Commands::Row& row : Commands::kTable) {
    if (row.name != command) continue;
    // Checked only after the name matched: an unknown command still returns false, while a known
    // one is answered with an error and counts as handled.
    if (!notifier_) {
      call.reply.reject("notification: not initialised");
      return true;
    }
    row.handler(*this, call);
    return true;
  }
  return false;
}

}  // namespace kestu::shell::notification
