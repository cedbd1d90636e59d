/*
 * Builds a credential's name and converts its secret between UTF-8 text and little-endian UTF-16
 * bytes, with secret_of_blob undoing secret_blob.
 */
#include "irc/vault/credential_blob.h"

#include "windows/utf16.h"

namespace kestu::irc::vault {

std::string credential_target_name(std::string_view service, std::string_view account) {
  return std::string(account) + "." + std::string(service);
}

Result<std::vector<std::uint8_t>> secret_blob(std::string_view secret) {
  auto units = windows::utf8_to_utf16(secret);
  if (!units) return fail("the secret is not UTF-8 text");
  // A code unit takes two bytes, so 2560 bytes hold 1280 units; a character beyond the BMP uses
  // two of them.
  if (units->size() * 2 > kMaxCredentialBlobBytes) {
    return fail("the secret is longer than the vault's " + std::to_string(kMaxCredentialBlobBytes) +
                " bytes");
  }
  return windows::utf16_le_bytes(*units);
}

Result<std::string> secret_of_blob(std::span<const std::uint8_t> blob) {
  auto units = windows::utf16_from_le_bytes(blob);
  if (!units) return fail("the stored secret has an odd number of bytes");
  auto text = windows::utf16_to_utf8(*units);
  if (!text) return fail("the stored secret is not UTF-16 text");
  return *text;
}

}  // namespace kestu::irc::vault
