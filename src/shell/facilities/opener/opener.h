// Opens links with the system's default handler. Registered; no command yet.
#pragma once

#include "shell/facilities/registered_facility.h"

namespace kestu::shell::opener {

inline constexpr std::string_view kFacilityName = "opener";

class OpenerFacility final : public RegisteredFacility {
 public:
  OpenerFacility() : RegisteredFacility(kFacilityName) {}
};

}  // namespace kestu::shell::opener
