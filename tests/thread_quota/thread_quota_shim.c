// Preloaded into a test process: pthread_create refuses with EAGAIN, as a
// system at its thread limit does, once a quota of successful calls is used
// up. The quota comes from KESTU_THREAD_QUOTA (unset or empty: no limit); a
// test may set it anew at any moment with kestu_thread_quota_set.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdlib.h>

enum { kUnread = -2, kNoLimit = -1 };

static atomic_long remaining = kUnread;

typedef int (*create_fn)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

static long quota_from_environment(void) {
  const char* text = getenv("KESTU_THREAD_QUOTA");
  if (text == NULL || *text == '\0') return kNoLimit;
  const long n = strtol(text, NULL, 10);
  return n < 0 ? kNoLimit : n;
}

// n further threads may start; negative: any number.
void kestu_thread_quota_set(long n) {
  atomic_store(&remaining, n < 0 ? kNoLimit : n);
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*body)(void*),
                   void* arg) {
  static _Atomic(create_fn) real = NULL;
  create_fn next = atomic_load(&real);
  if (next == NULL) {
    next = (create_fn)dlsym(RTLD_NEXT, "pthread_create");
    atomic_store(&real, next);
  }
  long left = atomic_load(&remaining);
  if (left == kUnread) {
    atomic_compare_exchange_strong(&remaining, &left, quota_from_environment());
    left = atomic_load(&remaining);
  }
  while (left != kNoLimit) {
    if (left == 0) return EAGAIN;
    if (atomic_compare_exchange_weak(&remaining, &left, left - 1)) break;
  }
  return next(thread, attr, body, arg);
}
