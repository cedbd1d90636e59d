/*
 * Joins two checks on a downloaded file: the minisign signature over its bytes, and the version
 * written in that signature's trusted comment. The steps run from decoding to parsing to
 * verifying, and the comment is compared only after verification succeeded. The first failing step
 * ends the check with its own message.
 */
#include "shell/facilities/updater/release_signature.h"

#include <string>

#include "base/base64.h"

namespace kestu::shell::updater {
namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

}  // namespace

bool names_version(std::string_view trusted_comment, std::string_view version) {
  const std::string wanted = "version:" + std::string(version);
  std::size_t i = 0;
  while (i < trusted_comment.size()) {
    while (i < trusted_comment.size() && is_blank(trusted_comment[i])) ++i;
    std::size_t start = i;
    while (i < trusted_comment.size() && !is_blank(trusted_comment[i])) ++i;
    // Whole fields are compared: for version 0.3.0, "version:0.3.0 x" matches but "version:0.3.01"
    // does not. Trailing blanks yield one empty field, which cannot match.
    if (trusted_comment.substr(start, i - start) == wanted) return true;
  }
  return false;
}

Status verify_release_file(const minisign::PublicKey& key, const Release& release,
                           std::span<const std::uint8_t> file) {
  // The document carries the signature file's text in base64.
  auto text = decode_base64(release.signature);
  if (!text) return fail("the release's signature is not base64 text");
  auto signature = minisign::parse_signature_file(
      std::string_view(reinterpret_cast<const char*>(text->data()), text->size()));
  if (!signature) return fail("the release's signature is not valid: " + signature.error());
  Status verified = minisign::verify(key, *signature, file);
  if (!verified) return fail("the download's signature does not verify: " + verified.error());
  // A valid signature of an older release must not pass for the announced one.
  if (!names_version(signature->trusted_comment, release.version_text))
    return fail("the download's signature was not made for version " + release.version_text);
  return {};
}

}  // namespace kestu::shell::updater
