/*
 * Reads minisign key and signature files and checks data against them with OpenSSL. The two
 * parsers split the text into lines, decode the base64 lines and cut the bytes into fixed-size
 * fields, so a parsed PublicKey or Signature holds its own copies. verify then compares key ids,
 * chooses the data or its BLAKE2b-512 digest as the signed message, and makes two Ed25519 checks
 * with the same key: one for that message, one for the signature joined with the trusted comment.
 */
#include "shell/facilities/updater/minisign.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "base/base64.h"

namespace kestu::shell::updater::minisign {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
// Algorithm letters, key id, then key: 42 bytes, with the id at offset 2 and the key at offset 10.
constexpr std::size_t kPublicKeyBytes = 2 + 8 + 32;
// The same layout with a 64-byte signature at offset 10, 74 bytes in all.
constexpr std::size_t kSignatureBytes = 2 + 8 + 64;

// Lines without their "\n" (or "\r\n"); one final line break is allowed.
std::vector<std::string_view> split_lines(std::string_view text) {
  // The views point into text, which must outlive them. "a\nb\n" gives two lines, but "a\nb\n\n"
  // gives three, the last one empty, so the callers' exact line counts refuse extra blank lines.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    // The last line had no break. Going on would compute npos + 1, which wraps to 0, and the loop
    // would never end.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

bool ed25519_verify(const PublicKey& key, std::span<const std::uint8_t, 64> signature,
                    std::span<const std::uint8_t> message) {
  std::unique_ptr<EVP_PKEY, PkeyFree> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.key.data(), key.key.size()));
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  if (!pkey || !ctx) return false;
  // Ed25519 is a one-shot scheme: no digest is named, the message goes whole.
  if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
  // OpenSSL returns 1 for a match, 0 for a mismatch and possibly a negative value for other
  // errors, so the result must be compared with 1 and not used as a truth value.
  return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), message.data(),
                          message.size()) == 1;
}

std::optional<std::array<std::uint8_t, 64>> blake2b512(std::span<const std::uint8_t> data) {
  std::array<std::uint8_t, 64> digest{};
  unsigned int size = 0;
  if (EVP_Digest(data.data(), data.size(), digest.data(), &size, EVP_blake2b512(), nullptr) != 1 ||
      size != digest.size())
    return std::nullopt;
  return digest;
}

}  // namespace

Result<PublicKey> parse_public_key_file(std::string_view text) {
  auto lines = split_lines(text);
  if (lines.size() != 2 || !lines[0].starts_with(kUntrustedPrefix))
    return fail("not a minisign public-key file (a comment line, then the key line)");
  auto bytes = decode_base64(lines[1]);
  // The exact size is checked before any indexing; the reads and copies below rely on it.
  if (!bytes || bytes->size() != kPublicKeyBytes)
    return fail("the key line is not the base64 of a minisign public key");
  if ((*bytes)[0] != 'E' || (*bytes)[1] != 'd')
    return fail("the key is not an Ed25519 minisign key");
  PublicKey key;
  std::copy_n(bytes->begin() + 2, key.key_id.size(), key.key_id.begin());
  std::copy_n(bytes->begin() + 10, key.key.size(), key.key.begin());
  return key;
}

Result<PublicKey> decode_public_key(std::string_view base64_of_file) {
  // The key is encoded twice: this removes the outer layer, and the parser decodes the key line
  // inside the file's text.
  auto file = decode_base64(base64_of_file);
  if (!file) return fail("not base64 text");
  // The view borrows from file, which is fine because the parsed key copies its bytes out before
  // file is destroyed.
  return parse_public_key_file(
      std::string_view(reinterpret_cast<const char*>(file->data()), file->size()));
}

Result<Signature> parse_signature_file(std::string_view text) {
  auto lines = split_lines(text);
  // The order is fixed: untrusted comment, signature, trusted comment, global signature. The first
  // comment is checked for its prefix and then dropped.
  if (lines.size() != 4 || !lines[0].starts_with(kUntrustedPrefix) ||
      !lines[2].starts_with(kTrustedPrefix))
    return fail("not a minisign signature file");
  auto main = decode_base64(lines[1]);
  if (!main || main->size() != kSignatureBytes)
    return fail("the signature line is not the base64 of a minisign signature");
  Signature sig;
  // The case of the second letter decides: "ED" is prehashed, "Ed" is legacy. verify relies on
  // this to choose the message.
  if ((*main)[0] == 'E' && (*main)[1] == 'D') {
    sig.algorithm = Algorithm::Prehashed;
  } else if ((*main)[0] == 'E' && (*main)[1] == 'd') {
    sig.algorithm = Algorithm::Legacy;
  } else {
    return fail("unknown minisign signature algorithm");
  }
  std::copy_n(main->begin() + 2, sig.key_id.size(), sig.key_id.begin());
  std::copy_n(main->begin() + 10, sig.signature.size(), sig.signature.begin());
  // The prefix and any line ending are gone, and verify feeds exactly this text to the global
  // check, so changing or trimming it further would break valid signatures.
  sig.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
  auto global = decode_base64(lines[3]);
  if (!global || global->size() != sig.global_signature.size())
    return fail("the global signature line is not the base64 of a signature");
  std::copy(global->begin(), global->end(), sig.global_signature.begin());
  return sig;
}

Status verify(const PublicKey& key, const Signature& signature,
              std::span<const std::uint8_t> data) {
  // Comparing ids first gives a clear message for a wrong key. The id proves nothing by itself;
  // the signature checks below do.
  if (signature.key_id != key.key_id)
    return fail("signed with key " + key_id_text(signature.key_id) + ", not with the update key " +
                key_id_text(key.key_id));
  // Declared outside the branch because message may point into it until the first check is done.
  std::optional<std::array<std::uint8_t, 64>> digest;
  std::span<const std::uint8_t> message = data;
  if (signature.algorithm == Algorithm::Prehashed) {
    digest = blake2b512(data);
    if (!digest) return fail("BLAKE2b-512 is not available");
    message = *digest;
  }
  if (!ed25519_verify(key, signature.signature, message))
    return fail("the signature does not match the file");
  // The trusted comment is signed together with the signature, so that
  // neither can be swapped on its own.
  std::vector<std::uint8_t> global(signature.signature.begin(), signature.signature.end());
  // The signed bytes are the 64 of the signature and then the comment: a 20-byte comment makes an
  // 84-byte message.
  global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  // This message is passed whole for both algorithms; prehashing applies to the file's data alone.
  if (!ed25519_verify(key, signature.global_signature, global))
    return fail("the trusted comment's signature does not match");
  return {};
}

std::string key_id_text(const KeyId& id) {
  // minisign stores the id little-endian and prints it as one 64-bit number.
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  // Walks from the last byte to the first: stored bytes 01 02 03 04 05 06 07 08 give
  // "0807060504030201".
  for (auto it = id.rbegin(); it != id.rend(); ++it) {
    text += kHex[*it >> 4];
    text += kHex[*it & 0xF];
  }
  return text;
}

}  // namespace kestu::shell::updater::minisign
