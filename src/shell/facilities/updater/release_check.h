// Asking the endpoints for a release: each in order until one answers.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "shell/facilities/updater/endpoint.h"
#include "shell/facilities/updater/https_client.h"
#include "shell/facilities/updater/release.h"

namespace kestu::shell::updater {

// A release document is small; anything larger is not one.
inline constexpr std::size_t kMaxReleaseDocument = 1 << 20;

// The announced release, or nothing when an endpoint answers 204. An endpoint
// that cannot be reached, answers another status or a bad document gives way
// to the next; when none answers, the last one's error.
Result<std::optional<Release>> fetch_release(const std::vector<std::string>& endpoints,
                                             const EndpointValues& values,
                                             const HttpsClientOptions& client);

}  // namespace kestu::shell::updater
