// Ends or restarts the process on a page's request.
//
//   exit {code: integer, default 0}  ends the event loop with that code
//   restart                          runs the program anew in this process
//
// The program and its arguments are the ones the process started with; a
// page's arguments never reach them.
#pragma once

#include <functional>
#include <string_view>
#include <utility>

#include "shell/facilities/process/process_image.h"
#include "shell/facility.h"

namespace kestu::shell::process {

inline constexpr std::string_view kFacilityName = "process";

// Takes this image's place; the platform's default does it for real.
using ImageReplacer = std::function<Status(const ProgramImage&)>;

class ProcessFacility final : public Facility {
 public:
  explicit ProcessFacility(ImageReplacer replace = replace_process_image)
      : replace_(std::move(replace)) {}
  std::string_view name() const override { return kFacilityName; }
  // Records the executable's path and the arguments for a later restart.
  Status initialize(App& app, const Json& settings) override;
  bool handle_command(App& app, std::string_view command, Invoke& call) override;

 private:
  void exit(App& app, Invoke& call);
  void restart(Invoke& call);

  ImageReplacer replace_;
  Result<ProgramImage> image_ = fail("the process facility is not initialised");
};

}  // namespace kestu::shell::process
