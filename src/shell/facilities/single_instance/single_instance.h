// Keeps one running copy of the program. The first facility to initialise: a
// later launch hands its arguments and working directory to the running copy
// and ends with exit code 0 before it makes a window.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/facility.h"

namespace kestu::shell::single_instance {

inline constexpr std::string_view kFacilityName = "single-instance";

// Called on the running copy's main thread, once per later launch.
using SecondInstanceCallback =
    std::function<void(App& app, std::vector<std::string> args, std::string cwd)>;

// What a later launch hands over.
struct Handover {
  std::vector<std::string> args;  // the program's own path first
  std::string cwd;
  std::string activation_token;  // empty when the desktop gave none
};

class SingleInstanceFacility final : public Facility {
 public:
  // on_handed_over ends a later launch once it handed over; exits with code 0
  // unless replaced (tests replace it).
  explicit SingleInstanceFacility(SecondInstanceCallback on_second_instance,
                                  std::function<void()> on_handed_over = {});
  ~SingleInstanceFacility() override;

  std::string_view name() const override { return kFacilityName; }
  Status initialize(App& app, const Json& settings) override;

  // The running copy's side of a handover (main thread).
  void receive(App& app, Handover handover);

  class Platform;

 private:
  // on_handed_over, or ending the process with code 0 when none is given.
  static std::function<void()> or_exit(std::function<void()> on_handed_over);

  SecondInstanceCallback on_second_instance_;
  std::function<void()> on_handed_over_;
  std::unique_ptr<Platform> platform_;
};

}  // namespace kestu::shell::single_instance
