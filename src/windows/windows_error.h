// Windows builds only: the system's own description of an error code.
#pragma once

#include <cstdint>
#include <string>

namespace kestu::windows {

// The system's message for the code, in UTF-8 without the trailing line
// break; "error N" when the system has no message for it.
std::string windows_error_text(std::uint32_t code);

}  // namespace kestu::windows
