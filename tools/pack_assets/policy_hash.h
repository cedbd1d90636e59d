// Content-security hashes as they go into a policy.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kestu::pack_assets {

// "'sha256-" + standard base64 (with "=") of the SHA-256 of `bytes` + "'":
// 53 characters.
std::string sha256_policy_hash(std::span<const std::uint8_t> bytes);
std::string sha256_policy_hash(std::string_view text);

}  // namespace kestu::pack_assets
