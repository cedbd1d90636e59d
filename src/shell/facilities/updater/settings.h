// The facility's section of the configuration: where to ask for a release
// and the key that must have signed it.
//
//   {"endpoints": ["https://…/{{target}}/{{arch}}/{{current_version}}"],
//    "pubkey": "<base64 of a minisign public-key file>"}
#pragma once

#include <string>
#include <vector>

#include "base/result.h"
#include "shell/facilities/updater/minisign.h"
#include "shell/json.h"

namespace kestu::shell::updater {

struct UpdaterSettings {
  std::vector<std::string> endpoints;  // https templates, asked in order
  minisign::PublicKey pubkey;
};

// settings is null when the configuration has no section.
Result<UpdaterSettings> parse_settings(const Json& settings);

// Whether text is an https URL; the reason when not.
Status require_https(std::string_view what, std::string_view text);

}  // namespace kestu::shell::updater
