// The system's text for an errno value, safe from any thread (strerror is not).
#pragma once

#include <string>
#include <system_error>

namespace kestu {

inline std::string system_error_text(int error) {
  return std::generic_category().message(error);
}

}  // namespace kestu
