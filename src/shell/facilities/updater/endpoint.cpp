#include "shell/facilities/updater/endpoint.h"

#include <array>
#include <utility>

namespace kestu::shell::updater {
namespace {

// The architecture the compiler built for, named as release servers name it.
constexpr std::string_view build_arch() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "aarch64";
#elif defined(__i386__)
  return "i686";
#elif defined(__arm__)
  return "armv7";
#elif defined(__riscv) && __riscv_xlen == 64
  return "riscv64";
#else
#error "unknown processor architecture: name it for the update endpoint"
#endif
}

}  // namespace

EndpointValues build_endpoint_values(std::string current_version) {
  // On Linux a release is the bare executable that replaces the running one.
  return {"linux", std::string(build_arch()), std::move(current_version), "executable"};
}

std::string fill_placeholders(std::string_view endpoint, const EndpointValues& values) {
  const std::array<std::pair<std::string_view, const std::string*>, 4> placeholders = {{
      {"{{target}}", &values.target},
      {"{{arch}}", &values.arch},
      {"{{current_version}}", &values.current_version},
      {"{{bundle_type}}", &values.bundle_type},
  }};
  std::string out;
  out.reserve(endpoint.size());
  // One pass: a filled-in value is never scanned again for placeholders.
  while (!endpoint.empty()) {
    bool replaced = false;
    for (const auto& [name, value] : placeholders) {
      if (endpoint.substr(0, name.size()) == name) {
        out += *value;
        endpoint.remove_prefix(name.size());
        replaced = true;
        break;
      }
    }
    if (!replaced) {
      out += endpoint.front();
      endpoint.remove_prefix(1);
    }
  }
  return out;
}

std::string platform_key(const EndpointValues& values) {
  return values.target + "-" + values.arch;
}

}  // namespace kestu::shell::updater
