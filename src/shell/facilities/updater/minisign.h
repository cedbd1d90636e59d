// minisign public keys and signatures (https://jedisct1.github.io/minisign/),
// verified with OpenSSL's Ed25519 and BLAKE2b-512.
//
// Public-key file: "untrusted comment: …" and the base64 of
//   "Ed" || key id (8 bytes) || Ed25519 public key (32 bytes).
// Signature file: "untrusted comment: …", the base64 of
//   algorithm (2 bytes) || key id (8 bytes) || Ed25519 signature (64 bytes),
// "trusted comment: …", and the base64 of the global signature (64 bytes)
// over the signature followed by the trusted comment's text.
// Algorithm "ED" signs the BLAKE2b-512 of the file (prehashed, minisign's
// default since 0.10); "Ed" signs the file itself (legacy).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace kestu::shell::updater::minisign {

using KeyId = std::array<std::uint8_t, 8>;

struct PublicKey {
  KeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

enum class Algorithm { Legacy, Prehashed };

struct Signature {
  Algorithm algorithm = Algorithm::Prehashed;
  KeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;  // the text after "trusted comment: "
  std::array<std::uint8_t, 64> global_signature{};
};

// The text of a public-key file.
Result<PublicKey> parse_public_key_file(std::string_view text);
// The base64 of a public-key file's text, as the settings carry it.
Result<PublicKey> decode_public_key(std::string_view base64_of_file);

// The text of a signature (.minisig) file.
Result<Signature> parse_signature_file(std::string_view text);

// Checks the key id, the signature of data and the global signature over the
// trusted comment. Success only when all three hold.
Status verify(const PublicKey& key, const Signature& signature, std::span<const std::uint8_t> data);

// The key id as minisign prints it: 16 upper-case hex digits, most significant first.
std::string key_id_text(const KeyId& id);

}  // namespace kestu::shell::updater::minisign
