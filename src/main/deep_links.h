// DeepLinks: the links waiting for the web client to take them, in arrival
// order, behind one mutex. Registered empty at start.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace kestu::host {

// The queue never holds more; older links win over newer ones.
inline constexpr std::size_t MAX_DEEP_LINKS = 8;

struct DeepLinks {
  std::mutex mutex;
  std::vector<std::string> links;
};

}  // namespace kestu::host
