// Where C code calls back into ours (GLib sources, GTK and WebKit signals,
// D-Bus method handlers), an exception must stop: past the callback it would
// unwind through C frames or end the process in std::terminate. Each such
// callback runs its body through guarded(): a throw is written on stderr,
// naming the callback, and the loop goes on.
#pragma once

#include <cstdio>
#include <exception>
#include <utility>

namespace kestu {

inline void report_escaped_exception(const char* where, const char* what) noexcept {
  std::fprintf(stderr, "kestu: %s: %s\n", where, what);
}

// Runs fn; on a throw, reports it and runs on_throw(what) (a throw of its own
// is dropped).
template <class Fn, class OnThrow>
void guarded(const char* where, Fn&& fn, OnThrow&& on_throw) noexcept {
  const char* what = "an exception of an unknown kind";
  try {
    std::forward<Fn>(fn)();
    return;
  } catch (const std::exception& e) {
    report_escaped_exception(where, e.what());
    try {
      on_throw(e.what());
    } catch (...) {
    }
    return;
  } catch (...) {
  }
  report_escaped_exception(where, what);
  try {
    on_throw(what);
  } catch (...) {
  }
}

template <class Fn>
void guarded(const char* where, Fn&& fn) noexcept {
  guarded(where, std::forward<Fn>(fn), [](const char*) {});
}

// fn's result, or fallback when it threw.
template <class R, class Fn>
R guarded_or(R fallback, const char* where, Fn&& fn) noexcept {
  R result = fallback;
  guarded(where, [&] { result = std::forward<Fn>(fn)(); });
  return result;
}

}  // namespace kestu
