// Strict standard base64 (RFC 4648, section 4, with padding), as minisign
// writes its key and signature lines: no white space, no other alphabet.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kestu::shell::updater {

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text);

}  // namespace kestu::shell::updater
