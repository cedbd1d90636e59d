// The program's access manifests and capability, compiled in from
// config/capabilities/, and the table they resolve to.
#pragma once

#include <string_view>

#include "base/result.h"
#include "shell/acl/access.h"

namespace kestu::context {

// The JSON texts of config/capabilities/manifests.json and main.json.
std::string_view access_manifests_json();
std::string_view capability_json();

struct AccessControl {
  shell::AccessManifests manifests;
  shell::AccessTable table;
};

// Parses both texts and resolves the capability. Fails only if the stored
// data is malformed.
Result<AccessControl> access_control();

}  // namespace kestu::context
