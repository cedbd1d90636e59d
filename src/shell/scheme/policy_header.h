// The content-security policy header of an HTML page served from the assets:
// the configured policy plus the page's hashes and nonces.
//
// Nonce placeholders: a page may carry the texts
//   __KESTU_SCRIPT_NONCE__   (e.g. <script nonce="__KESTU_SCRIPT_NONCE__">)
//   __KESTU_STYLE_NONCE__    (e.g. <style nonce="__KESTU_STYLE_NONCE__">)
// Each occurrence is replaced by a fresh random number N on every response,
// and "'nonce-N'" joins script-src or style-src respectively.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "shell/scheme/asset_provider.h"

namespace kestu::shell {

inline constexpr std::string_view kScriptNoncePlaceholder = "__KESTU_SCRIPT_NONCE__";
inline constexpr std::string_view kStyleNoncePlaceholder = "__KESTU_STYLE_NONCE__";

// The nonce values put into one page, in the order they appear in it.
struct PageNonces {
  std::vector<std::string> script;
  std::vector<std::string> style;
};

// A fresh nonce: a 128-bit number from the system's secure random source,
// in decimal digits.
Result<std::string> random_nonce();

using NonceSource = std::function<Result<std::string>()>;

// Replaces every placeholder in `body` by a value of `next_nonce` (one call
// per occurrence) and reports the values used.
Result<PageNonces> fill_nonce_placeholders(std::vector<std::uint8_t>& body,
                                           const NonceSource& next_nonce = random_nonce);

// `policy` split into directives (";"-separated), with hashes of kind Script
// and then the script nonces appended to script-src, and the same for styles
// and style-src. A directive that gains a source and lacks "'self'" gets it
// as its first source; "'none'" is dropped from it; a source it already has
// is not repeated. A directive that gains nothing stays as configured.
// A missing directive with something to gain is made from default-src's
// sources; with no default-src either, the kind is unrestricted and nothing
// is added. The result is written in the normal form: directives joined by
// "; ", sources by single spaces.
std::string compose_policy(std::string_view policy, const std::vector<PolicyHash>& hashes,
                           const PageNonces& nonces);

}  // namespace kestu::shell
