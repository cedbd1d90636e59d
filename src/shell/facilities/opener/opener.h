// Opens web addresses with the system's default handler (for web addresses,
// the user's default browser). Only the addresses that the access table's
// opener scope admits are opened; every other one is refused.
#pragma once

#include <functional>
#include <string_view>

#include "base/result.h"
#include "shell/facility.h"

namespace kestu::shell::opener {

inline constexpr std::string_view kFacilityName = "opener";

// Hands an address to the system; the platform's default does it for real.
using Launcher = std::function<Status(const std::string& url)>;
Status launch_default_handler(const std::string& url);

class OpenerFacility final : public Facility {
 public:
  explicit OpenerFacility(Launcher launcher = launch_default_handler)
      : launcher_(std::move(launcher)) {}
  std::string_view name() const override { return kFacilityName; }
  Status initialize(App& /*app*/, const Json& /*settings*/) override { return {}; }

  // "open_url" {url}: null once handed over; rejects with "Not allowed to open
  // url URL" for an address outside the scope, or with the system's error.
  bool handle_command(App& app, std::string_view command, Invoke& call) override;

 private:
  Launcher launcher_;
};

}  // namespace kestu::shell::opener
