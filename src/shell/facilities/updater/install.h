// Putting a verified release in place of the running executable.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "base/result.h"

namespace kestu::shell::updater {

// Replaces target with bytes at once: another reader sees the old file or
// the new one, never a part. The new file is executable (mode 0755). On any
// failure target is left as it was and nothing else remains behind.
Status replace_file_atomically(const std::filesystem::path& target,
                               std::span<const std::uint8_t> bytes);

}  // namespace kestu::shell::updater
