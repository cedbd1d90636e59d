// The form of a secret in the Windows Credential Manager: a generic
// credential named "ACCOUNT.SERVICE" whose blob is the secret's UTF-16 code
// units, little-endian, without a terminating zero. Stored credentials
// outlive the program, so this form never changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace kestu::irc::vault {

// The Credential Manager's largest blob (CRED_MAX_CREDENTIAL_BLOB_SIZE).
inline constexpr std::size_t kMaxCredentialBlobBytes = 2560;

// The account, a full stop, the service: "rede7.kestu-irc".
std::string credential_target_name(std::string_view service, std::string_view account);

// Fails for text that is not UTF-8 or would take more than the largest blob.
Result<std::vector<std::uint8_t>> secret_blob(std::string_view secret);
// Fails for an odd number of bytes or an unpaired surrogate.
Result<std::string> secret_of_blob(std::span<const std::uint8_t> blob);

}  // namespace kestu::irc::vault
