// Answers one request of the custom scheme from the asset provider. Backend
// independent: the GTK handler turns the response into a WebKit one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/scheme/asset_provider.h"
#include "shell/scheme/policy_header.h"

namespace kestu::shell {

struct AssetResponse {
  int status = 200;
  std::string content_type;
  // "Content-Type" (repeated here: once a WebKit scheme response has headers,
  // WebKit reads the type from them and ignores the separate setting), then
  // "Content-Security-Policy" on pages.
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<std::uint8_t> body;
  std::string resolved_key;  // the key that was served; empty on failure
};

// The keys tried for `key`, in order: itself, + ".html", + "/index.html",
// and the start page "/index.html".
std::vector<std::string> fallback_keys(std::string_view key);

// Serves `request_path` (the URI's path, still percent-encoded). The first
// fallback key found is served; an HTML page (resolved key ending in ".html")
// gets its nonce placeholders filled and a "Content-Security-Policy" header
// composed from `policy` (none when `policy` is empty). Nothing found, or no
// random source for a nonce, gives status 500 with the error as the body.
AssetResponse serve_asset(const AssetProvider& provider, std::string_view policy,
                          std::string_view request_path,
                          const NonceSource& next_nonce = random_nonce);

}  // namespace kestu::shell
