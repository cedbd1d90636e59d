// Shows desktop notifications for the pages. The page script replaces the
// page's Notification constructor and permission request with this
// facility's commands; the desktop's notification server shows them.
//
// Permission follows the server: "granted" while one answers on the bus,
// "denied" while none does (nothing else asks the user on the desktop). A
// notice shown without a server is refused with the bus's reason.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "shell/facilities/notification/notice_listeners.h"
#include "shell/facilities/notification/notifier.h"
#include "shell/facility.h"

namespace kestu::shell::notification {

inline constexpr std::string_view kFacilityName = "notification";

class NotificationFacility final : public Facility {
 public:
  // bus_address: the bus of the notification server; empty for the session bus.
  explicit NotificationFacility(std::string bus_address = {});
  ~NotificationFacility() override;

  std::string_view name() const override { return kFacilityName; }
  // Connects to nothing yet: the server is reached on the first command.
  Status initialize(App& app, const Json& settings) override;
  // The 17 commands of the group; see the command table in notification.cpp.
  bool handle_command(App& app, std::string_view command, Invoke& call) override;

 private:
  friend struct Commands;
  std::string bus_address_;
  std::shared_ptr<NoticeListeners> listeners_ = std::make_shared<NoticeListeners>();
  // Last, so it stops (and no event reaches the listeners) first.
  std::unique_ptr<Notifier> notifier_;
};

}  // namespace kestu::shell::notification
