// What a later launch on Windows hands the running copy in one WM_COPYDATA
// message: its working directory, then its arguments (the program's path
// first), each as UTF-16 code units followed by one NUL unit. Windows texts
// never hold a NUL, so the NULs alone mark where each ends. Apart from any
// platform, so both directions are tested everywhere.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"

namespace kestu::shell::single_instance {

// COPYDATASTRUCT::dwData of a handover; any other value is not ours.
inline constexpr std::uintptr_t kHandoverTag = 0x4B455331;  // "KES1"

struct CopyDataHandover {
  std::vector<std::string> args;  // UTF-8, the program's path first
  std::string cwd;                // UTF-8
};

// The message's bytes (UTF-16, little-endian). Fails when there is no
// argument, or when a text is not UTF-8 or holds a NUL: Windows could not
// carry it.
Result<std::vector<std::uint8_t>> encode_handover(const CopyDataHandover& handover);

// nullopt unless the bytes are exactly such a message: an even count, every
// text ended by a NUL, a working directory and at least one argument, no
// unpaired surrogate.
std::optional<CopyDataHandover> decode_handover(std::span<const std::uint8_t> bytes);

}  // namespace kestu::shell::single_instance
