// The content-security policy of the pages served from the embedded web
// client: nine directives in a fixed order around the deployment's hosts.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kestu::context {

// The service's host names that the policy names (config/deployment.cmake).
struct PolicyHosts {
  std::string api;
  std::string matrix;
  std::string rtc;
  std::string gif_domain;  // every subdomain is allowed
  std::string device_id_cdn_1;
  std::string device_id_cdn_2;
  std::string device_id_api;
  std::string video_embed;
};

// The hosts of this build.
PolicyHosts deployment_policy_hosts();

using Directive = std::pair<std::string, std::vector<std::string>>;  // name, sources

// The nine directives, in order.
std::vector<Directive> policy_directives(const PolicyHosts& hosts);
// "name source source; name source ..." with no semicolon after the last.
std::string policy_text(const std::vector<Directive>& directives);
std::string content_security_policy(const PolicyHosts& hosts = deployment_policy_hosts());

}  // namespace kestu::context
