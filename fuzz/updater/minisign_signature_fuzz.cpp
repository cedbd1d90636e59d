// Reads arbitrary text as a minisign signature file: a signature or a
// refusal, never a crash. Whatever parses is then checked against a fixed key
// and file: only the two signatures that key really made over that file (the
// prehashed and the legacy form, seeds in corpus/) may ever verify.
//
// Input: the signature file's text, optionally followed by a NUL byte and the
// data to check it against (the signed file when absent).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>

#include "shell/facilities/updater/minisign.h"

namespace {

namespace minisign = kestu::shell::updater::minisign;

constexpr std::string_view kKeyFile =
    "untrusted comment: minisign public key 70E45978F64C0391\n"
    "RWSRA0z2eFnkcFy0LuZtE4S1uBBWVzEPmEAsMVkpu8a8+XcNLiklKRde\n";
constexpr std::string_view kSignedFile = "release bytes\n";
constexpr std::string_view kGenuine[] = {
    "untrusted comment: signature from minisign secret key\n"
    "RUSRA0z2eFnkcCu7s/"
    "s+BKHQaO1bsAq3SNg+K9kAfyBBtEXsEh5nq6FXcYYasNufNhb3RHQ09dJ7UDFasQffkBsbDM7eOMmLDwM=\n"
    "trusted comment: version:0.3.0\n"
    "eWmpAWLa57rAI+teLtFtCArT0w5+k+eXKgqt4ayFcEPPDJfh3ySs0fYoUznBh+OZHmHjKUGl+mPUEuyuXA12BQ==\n",
    "untrusted comment: signature from minisign secret key\n"
    "RWSRA0z2eFnkcG0puElh2BYozNBnlHhlwMECr0NoJDOClS1CPfZ7miHX/s98EBunr/"
    "p45IcE9oqsHUgKR4rsvgeHl6wkvSy0AwU=\n"
    "trusted comment: version:0.3.0\n"
    "K7td/T6LFR74oGnUjgrH8FPjJOCkytOf1By407Z4BZjqvGqEMhQsjJufayeTY55CjFHsdjhsj9M45suXHQJVBA==\n",
};

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

bool same(const minisign::Signature& a, const minisign::Signature& b) {
  return a.algorithm == b.algorithm && a.key_id == b.key_id && a.signature == b.signature &&
         a.trusted_comment == b.trusted_comment && a.global_signature == b.global_signature;
}

bool is_genuine(const minisign::Signature& signature, std::string_view data) {
  if (data != kSignedFile) return false;
  for (std::string_view text : kGenuine)
    if (same(signature, *minisign::parse_signature_file(text))) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The fixed material must hold, or the property below would say nothing.
  static const auto key = minisign::parse_public_key_file(kKeyFile);
  if (!key.ok()) std::abort();
  for (std::string_view text : kGenuine) {
    auto signature = minisign::parse_signature_file(text);
    if (!signature.ok() || !minisign::verify(*key, *signature, bytes_of(kSignedFile)).ok())
      std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto key = *minisign::parse_public_key_file(kKeyFile);
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  const std::string_view text = input.substr(0, nul);
  const std::string_view signed_data =
      nul == std::string_view::npos ? kSignedFile : input.substr(nul + 1);

  const auto signature = minisign::parse_signature_file(text);
  if (!signature.ok()) return 0;
  // The comment is one line of the file.
  if (signature->trusted_comment.find('\n') != std::string::npos) std::abort();
  (void)minisign::key_id_text(signature->key_id);
  if (minisign::verify(key, *signature, bytes_of(signed_data)).ok() &&
      !is_genuine(*signature, signed_data)) {
    std::fprintf(stderr, "a signature the key never made verified\n");
    std::abort();
  }
  return 0;
}
