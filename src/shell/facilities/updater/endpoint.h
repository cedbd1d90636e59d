// Filling an endpoint template: the facility knows four placeholders, each
// replaced wherever it appears.
#pragma once

#include <string>
#include <string_view>

namespace kestu::shell::updater {

struct EndpointValues {
  std::string target;           // {{target}}: the operating system
  std::string arch;             // {{arch}}: the processor architecture of this build
  std::string current_version;  // {{current_version}}: the running package version
  std::string bundle_type;      // {{bundle_type}}: what a release artifact is
};

// The values of this build; current_version is the package version given.
EndpointValues build_endpoint_values(std::string current_version);

std::string fill_placeholders(std::string_view endpoint, const EndpointValues& values);

// The key of this build in a release document's "platforms": "linux-x86_64".
std::string platform_key(const EndpointValues& values);

}  // namespace kestu::shell::updater
