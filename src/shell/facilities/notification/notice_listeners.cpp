/*
 * Keeps the list of windows waiting for notice events and turns one NoticeEvent into host events
 * for them. add translates the page's event name into the host event name, which deliver compares
 * with later. Registrations hold the application weakly, so they don't keep it alive.
 */
#include "shell/facilities/notification/notice_listeners.h"

#include <algorithm>
#include <set>
#include <utility>

#include "shell/app.h"

namespace kestu::shell::notification {
namespace {

const char* reason_text(CloseReason reason) {
  switch (reason) {
    case CloseReason::Expired:
      return "expired";
    case CloseReason::Dismissed:
      return "dismissed";
    case CloseReason::Closed:
      return "closed";
    case CloseReason::Unknown:
      break;
  }
  return "unknown";
}

}  // namespace

std::optional<unsigned> NoticeListeners::add(std::string_view event, std::string window,
                                             std::weak_ptr<AppState> app) {
  std::string_view host_event;
  if (event == kActionPerformed)
    host_event = kActionPerformedEvent;
  else if (event == kClosed)
    host_event = kClosedEvent;
  else
    return std::nullopt;
  std::lock_guard lock(mutex_);
  unsigned id = next_id_++;
  // The stored event name is a view of a constant, so it stays valid as long as the listener does.
  listeners_.push_back({id, host_event, std::move(window), std::move(app)});
  return id;
}

bool NoticeListeners::remove(unsigned id) {
  std::lock_guard lock(mutex_);
  return std::erase_if(listeners_, [id](const Listener& l) { return l.id == id; }) > 0;
}

void NoticeListeners::deliver(const NoticeEvent& event) const {
  const bool action = event.kind == NoticeEvent::Kind::Action;
  const std::string_view name = action ? kActionPerformedEvent : kClosedEvent;
  Json payload = action ? Json{{"id", event.id}, {"actionId", event.action}}
                        : Json{{"id", event.id}, {"reason", reason_text(event.reason)}};
  // Targets are taken under the lock and reached after it: emitting queues
  // work for the main thread and must not wait on our registrations.
  std::vector<std::pair<std::string, std::shared_ptr<AppState>>> targets;
  {
    std::lock_guard lock(mutex_);
    std::set<std::string> seen;
    for (const Listener& l : listeners_) {
      // The event is compared first, so a window enters seen only through a matching listener. Two
      // "closed" listeners of one window give one delivery.
      if (l.event != name || !seen.insert(l.window).second) continue;
      if (auto app = l.app.lock()) targets.emplace_back(l.window, std::move(app));
    }
  }
  // A failed emit is ignored so that the remaining windows are still reached.
  for (auto& [window, app] : targets) (void)App(std::move(app)).emit_to(window, name, payload);
}

}  // namespace kestu::shell::notification
