// Whether a downloaded release may be installed: its minisign signature
// verifies with the update key and names the version the release announced.
//
// Release signing rule: sign the artifact with
//   minisign -S -s KEY -m FILE -t "version:VERSION ..."
// so that the trusted comment holds the blank-separated field
// "version:VERSION", VERSION exactly as the release document announces it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "base/result.h"
#include "shell/facilities/updater/minisign.h"
#include "shell/facilities/updater/release.h"

namespace kestu::shell::updater {

// Whether one of the trusted comment's blank-separated fields is exactly
// "version:" followed by version.
bool names_version(std::string_view trusted_comment, std::string_view version);

Status verify_release_file(const minisign::PublicKey& key, const Release& release,
                           std::span<const std::uint8_t> file);

}  // namespace kestu::shell::updater
