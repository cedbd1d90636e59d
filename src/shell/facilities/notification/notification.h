// Shows system notifications. Registered; no command yet.
#pragma once

#include "shell/facilities/registered_facility.h"

namespace kestu::shell::notification {

inline constexpr std::string_view kFacilityName = "notification";

class NotificationFacility final : public RegisteredFacility {
 public:
  NotificationFacility() : RegisteredFacility(kFacilityName) {}
};

}  // namespace kestu::shell::notification
