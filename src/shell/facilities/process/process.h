// Ends or restarts the process on a page's request. Registered; no command yet.
#pragma once

#include "shell/facilities/registered_facility.h"

namespace kestu::shell::process {

inline constexpr std::string_view kFacilityName = "process";

class ProcessFacility final : public RegisteredFacility {
 public:
  ProcessFacility() : RegisteredFacility(kFacilityName) {}
};

}  // namespace kestu::shell::process
