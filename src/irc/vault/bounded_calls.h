// The asynchronous calls of one vault command under one deadline. They run
// one at a time to their end on a main context of their own, on the calling
// thread; once the deadline passes, the call under way and every later one
// are cancelled. A service that is on the bus but does not answer then costs
// the caller the bound, not D-Bus's 25 s for each call.
#pragma once

#include <gio/gio.h>

#include <functional>

namespace kestu::irc::vault {

class BoundedCalls {
 public:
  // Starts one asynchronous call that reports to callback with user_data.
  using Start =
      std::function<void(GCancellable*, GAsyncReadyCallback callback, gpointer user_data)>;

  // The deadline is limit_ms from now.
  explicit BoundedCalls(guint limit_ms);
  ~BoundedCalls();
  BoundedCalls(const BoundedCalls&) = delete;
  BoundedCalls& operator=(const BoundedCalls&) = delete;

  // Runs start's call to its end (or its cancellation) and returns what
  // finish makes of its result.
  template <typename T, typename Finish>
  T run(const Start& start, Finish&& finish) {
    GAsyncResult* result = wait(start);
    T out = finish(result);
    g_object_unref(result);
    return out;
  }

 private:
  GAsyncResult* wait(const Start& start);

  GMainContext* context_;
  GCancellable* cancellable_;
  GSource* deadline_;
};

}  // namespace kestu::irc::vault
