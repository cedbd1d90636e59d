// Starting a thread as a value: a system that refuses a new thread (EAGAIN
// under a process or memory limit) gives an error text, never a
// std::system_error on its way to std::terminate.
#pragma once

#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "base/result.h"
#include "base/system_error.h"

namespace kestu {

inline constexpr const char* kThreadRefused = "não foi possível criar uma thread";

// The text for a thread the system refused with error (an errno value).
inline std::string thread_refused_text(int error) {
  return std::string(kThreadRefused) + ": " + system_error_text(error);
}

template <class F>
Result<std::thread> start_thread(F&& body) {
  try {
    return std::thread(std::forward<F>(body));
  } catch (const std::system_error& e) {
    return fail(thread_refused_text(e.code().value()));
  }
}

}  // namespace kestu
