/*
 * Hashes bytes with SHA-256 and wraps the base64 digest as a quoted policy source; the text
 * overload hands its bytes to the other one.
 */
#include "policy_hash.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <array>

namespace kestu::pack_assets {

std::string sha256_policy_hash(std::span<const std::uint8_t> bytes) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  SHA256(bytes.data(), bytes.size(), digest.data());
  // 32 bytes give 44 base64 characters, plus the terminating NUL.
  std::array<unsigned char, 4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1> base64{};
  // The returned length leaves out the NUL: 44 characters, which with the 8-character prefix and
  // the closing quote make 53.
  const int length = EVP_EncodeBlock(base64.data(), digest.data(), SHA256_DIGEST_LENGTH);
  return "'sha256-" + std::string(reinterpret_cast<const char*>(base64.data()), length) + "'";
}

std::string sha256_policy_hash(std::string_view text) {
  return sha256_policy_hash(std::span<const std::uint8_t>(
      reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace kestu::pack_assets
