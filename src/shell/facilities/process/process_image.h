// The platform side of restarting: what the next image of this process runs
// and how it takes this image's place.
#pragma once

#include <string>
#include <vector>

#include "base/result.h"

namespace kestu::shell::process {

// Recorded while the program starts, before an update can put another file
// where the executable was.
struct ProgramImage {
  std::string path;               // the executable as it was found at start
  std::vector<std::string> args;  // the original argument list, the program first
  // The session-bus name this copy owns as the single running instance; freed
  // first, so that the next image owns it instead of handing over to this one.
  std::string bus_name;
};

// Start-up housekeeping on the main thread, before any window: keeps the signal
// mask for the next image, and reaps the children that a previous image of
// this process left behind once they end.
void prepare_image_start();

// Runs image in place of this process, under the same process id. Returns only
// on failure, with the system's error text; the copy then runs on as before.
Status replace_process_image(const ProgramImage& image);

}  // namespace kestu::shell::process
