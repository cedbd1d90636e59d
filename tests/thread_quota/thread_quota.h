// The thread-quota shim as a test drives it. The shim must be preloaded
// (see this folder's CMakeLists); without it thread_quota_present() is false.
#pragma once

#include <dlfcn.h>

namespace kestu::testing {

using QuotaSetter = void (*)(long);

inline QuotaSetter thread_quota_setter() {
  return reinterpret_cast<QuotaSetter>(dlsym(RTLD_DEFAULT, "kestu_thread_quota_set"));
}

inline bool thread_quota_present() { return thread_quota_setter() != nullptr; }

// While it lives, only `allowed` more threads start; the system refuses the
// rest with EAGAIN. Afterwards threads start freely again.
class ThreadQuota {
 public:
  explicit ThreadQuota(long allowed) { thread_quota_setter()(allowed); }
  ~ThreadQuota() { thread_quota_setter()(-1); }
  ThreadQuota(const ThreadQuota&) = delete;
  ThreadQuota& operator=(const ThreadQuota&) = delete;
};

}  // namespace kestu::testing
