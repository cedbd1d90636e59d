/*
 * Builds the policy in three steps: the deployment constants are gathered as bare host names, the
 * names get their schemes and places in an ordered list of directives, and the list is flattened
 * into one string. Because the schemes are added here, a host passed in must not carry one.
 */
#include "context/content_policy.h"

#include "kestu/deployment.h"

namespace kestu::context {

PolicyHosts deployment_policy_hosts() {
  namespace d = kestu::deployment;
  // Filled by position, so the order must follow the members of PolicyHosts; all are strings, and
  // a swapped pair would still compile.
  return {d::kApiHost,          d::kMatrixHost,       d::kRtcHost,         d::kGifDomain,
          d::kDeviceIdCdnHost1, d::kDeviceIdCdnHost2, d::kDeviceIdApiHost, d::kVideoEmbedHost};
}

std::vector<Directive> policy_directives(const PolicyHosts& h) {
  // The wildcard matches subdomains only: for example.org it admits media.example.org but not
  // example.org itself.
  const std::string gif = "https://*." + h.gif_domain;
  const std::string cdn1 = "https://" + h.device_id_cdn_1;
  const std::string cdn2 = "https://" + h.device_id_cdn_2;
  // The local sources are the development servers: home server 8018,
  // service API 8091, RTC 7980, the web client's own 5174.
  return {
      {"default-src", {"'self'"}},
      {"connect-src",
       {"'self'", gif, "https://" + h.api, "https://" + h.matrix, "wss://" + h.rtc,
        "https://" + h.rtc, "http://localhost:8018", "http://localhost:8091", "ws://localhost:7980",
        "http://localhost:7980", "ws://localhost:5174", cdn1, cdn2, "https://" + h.device_id_api}},
      {"img-src", {"'self'", "data:", "blob:", gif}},
      {"media-src", {"'self'", "blob:"}},
      {"worker-src", {"'self'", "blob:"}},
      {"frame-src", {"'self'", "blob:", "http://localhost:8091", "https://" + h.video_embed}},
      {"font-src", {"'self'", "data:"}},
      {"style-src", {"'self'", "'unsafe-inline'"}},
      {"script-src", {"'self'", "'wasm-unsafe-eval'", cdn1, cdn2}},
  };
}

std::string policy_text(const std::vector<Directive>& directives) {
  std::string text;
  for (const auto& [name, sources] : directives) {
    if (!text.empty()) text += "; ";
    text += name;
    // Each source brings its own leading space, so a directive without sources is just its name.
    for (const auto& source : sources) text += ' ' + source;
  }
  return text;
}

std::string content_security_policy(const PolicyHosts& hosts) {
  return policy_text(policy_directives(hosts));
}

}  // namespace kestu::context
