// The desktop's notification server as the facility sees it: show a notice,
// close one, and hear when one was clicked or went away. One implementation
// per platform (notifier_linux.cpp: org.freedesktop.Notifications over D-Bus).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "shell/context.h"

namespace kestu::shell::notification {

using NoticeId = std::uint32_t;

// One notice, already checked: plain texts, and an icon that is the name of
// an installed theme icon or empty (then the program's own image is shown).
struct Notice {
  std::string title;
  std::string body;
  std::string icon_name;
};

// Why the server took a notice away.
enum class CloseReason { Expired, Dismissed, Closed, Unknown };

// Something the server reported about one of our notices.
struct NoticeEvent {
  enum class Kind { Action, Closed } kind;
  NoticeId id = 0;
  std::string action;                         // Action: the action's key ("default" for a click)
  CloseReason reason = CloseReason::Unknown;  // Closed
};

// Every callback may run on the notifier's own thread; none blocks it for long.
class Notifier {
 public:
  virtual ~Notifier() = default;
  // Whether a notification server answers (starting one the bus can activate).
  virtual void probe(std::function<void(bool reachable)> done) = 0;
  // Shows notice; done gets the server's id for it.
  virtual void show(Notice notice, std::function<void(Result<NoticeId>)> done) = 0;
  // Closes one of our notices; one that is already gone closes at once.
  virtual void close(NoticeId id, std::function<void(Status)> done) = 0;
  // Ids shown and not yet closed, oldest first. Any thread.
  virtual std::vector<NoticeId> active() const = 0;
};

struct NotifierSetup {
  std::string app_name;                // shown by the server as the sender
  std::optional<IconImage> app_image;  // shown when a notice names no icon
  std::string bus_address;             // empty: the session bus
  // Only for our own notices; called on the notifier's thread.
  std::function<void(const NoticeEvent&)> on_event;
};

// The platform's notification server.
std::unique_ptr<Notifier> make_desktop_notifier(NotifierSetup setup);

}  // namespace kestu::shell::notification
