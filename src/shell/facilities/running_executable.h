// The running executable's own path, for the facilities that name it to the
// system (start with the system), replace it (self-update) or run it again
// (restart).
#pragma once

#include <string>

#include "base/result.h"

namespace kestu::shell {

// Where the program was started from. A file renamed over the executable since
// then (an installed update) does not change the answer.
Result<std::string> running_executable();

}  // namespace kestu::shell
