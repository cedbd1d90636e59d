// Content types of the files served on the custom scheme.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kestu::shell {

// The type for a file named `key` holding `bytes`: from the extension when it
// is known (case-insensitive), else from the first bytes, else
// "application/octet-stream". Module scripts and streaming WebAssembly
// compilation accept only their exact types, so those come from the name.
std::string_view content_type_for(std::string_view key, std::span<const std::uint8_t> bytes);

}  // namespace kestu::shell
