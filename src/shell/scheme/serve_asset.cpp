/*
 * Serves one asset request: the path becomes a key, its fallback keys are tried in order, and the
 * first the provider can read is sent. HTML gets its nonces before its policy, since the policy
 * must name the values written into the body. With no readable candidate, or no nonce, the reply
 * is a plain-text 500.
 */
#include "shell/scheme/serve_asset.h"

#include "shell/scheme/content_type.h"
#include "shell/scheme/request_path.h"

namespace kestu::shell {
namespace {

constexpr std::string_view kStartPage = "/index.html";

AssetResponse server_error(std::string text) {
  AssetResponse response;
  response.status = 500;
  response.content_type = "text/plain; charset=utf-8";
  response.headers.emplace_back("Content-Type", response.content_type);
  response.body.assign(text.begin(), text.end());
  return response;
}

}  // namespace

std::vector<std::string> fallback_keys(std::string_view key) {
  std::string base(key);
  // "/about" tries "/about", "/about.html", "/about/index.html" and then the start page.
  return {base, base + ".html", base + "/index.html", std::string(kStartPage)};
}

AssetResponse serve_asset(const AssetProvider& provider, std::string_view policy,
                          std::string_view request_path, const NonceSource& next_nonce) {
  const std::string key = request_path_to_key(request_path);
  for (auto& candidate : fallback_keys(key)) {
    auto bytes = provider.read_asset(candidate);
    if (!bytes) continue;

    AssetResponse response;
    response.body = std::move(*bytes);
    response.content_type = std::string(content_type_for(candidate, response.body));
    response.headers.emplace_back("Content-Type", response.content_type);
    // Tests the key that was found, so "/about" served from "/about.html" counts as HTML too.
    if (candidate.ends_with(".html")) {
      auto nonces = fill_nonce_placeholders(response.body, next_nonce);
      if (!nonces.ok()) return server_error(nonces.error());
      if (!policy.empty()) {
        response.headers.emplace_back(
            "Content-Security-Policy",
            compose_policy(policy, provider.page_policy_hashes(candidate), *nonces));
      }
    }
    response.resolved_key = std::move(candidate);
    return response;
  }
  return server_error("asset not found: " + key);
}

}  // namespace kestu::shell
