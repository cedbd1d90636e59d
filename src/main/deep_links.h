// DeepLinks: the links waiting for the web client to take them, in arrival
// order, behind one mutex. Registered empty at start.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace kestu::host {

struct DeepLinks {
  std::mutex mutex;
  std::vector<std::string> links;
};

}  // namespace kestu::host
