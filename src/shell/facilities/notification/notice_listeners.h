// Which windows asked to hear about clicks on and closes of our notices
// (register_listener), and the delivery of those events to their pages as
// host events "notification://action-performed" {id, actionId} and
// "notification://closed" {id, reason}.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/facilities/notification/notifier.h"

namespace kestu::shell {
class AppState;
}

namespace kestu::shell::notification {

// The page's names for the events a listener may ask for.
inline constexpr std::string_view kActionPerformed = "actionPerformed";
inline constexpr std::string_view kClosed = "closed";
// The host events the pages receive.
inline constexpr std::string_view kActionPerformedEvent = "notification://action-performed";
inline constexpr std::string_view kClosedEvent = "notification://closed";

// Safe from any thread: registrations come from the main thread, events from
// the notifier's.
class NoticeListeners {
 public:
  // nullopt for an event name other than the two above.
  std::optional<unsigned> add(std::string_view event, std::string window,
                              std::weak_ptr<AppState> app);
  // False when no listener has that id.
  bool remove(unsigned id);
  // Emits the event once to each window that listens for it.
  void deliver(const NoticeEvent& event) const;

 private:
  struct Listener {
    unsigned id;
    std::string_view event;  // one of the host events above
    std::string window;
    std::weak_ptr<AppState> app;
  };
  mutable std::mutex mutex_;
  std::vector<Listener> listeners_;
  unsigned next_id_ = 1;
};

}  // namespace kestu::shell::notification
