#include "irc/vault/bounded_calls.h"

namespace kestu::irc::vault {
namespace {

gboolean cancel(gpointer cancellable) {
  g_cancellable_cancel(G_CANCELLABLE(cancellable));
  return G_SOURCE_REMOVE;
}

void keep_result(GObject*, GAsyncResult* result, gpointer slot) {
  *static_cast<GAsyncResult**>(slot) = G_ASYNC_RESULT(g_object_ref(result));
}

}  // namespace

BoundedCalls::BoundedCalls(guint limit_ms)
    : context_(g_main_context_new()),
      cancellable_(g_cancellable_new()),
      deadline_(g_timeout_source_new(limit_ms)) {
  g_source_set_callback(deadline_, cancel, g_object_ref(cancellable_), g_object_unref);
  g_source_attach(deadline_, context_);
}

BoundedCalls::~BoundedCalls() {
  g_source_destroy(deadline_);
  g_source_unref(deadline_);
  g_object_unref(cancellable_);
  g_main_context_unref(context_);
}

GAsyncResult* BoundedCalls::wait(const Start& start) {
  GAsyncResult* result = nullptr;
  // The call's own sources (D-Bus replies, the library's steps) are
  // dispatched here, with the deadline's; nothing of the thread's other
  // contexts runs meanwhile.
  g_main_context_push_thread_default(context_);
  start(cancellable_, keep_result, &result);
  // A cancelled GIO call reports at once, so the deadline ends this loop.
  while (result == nullptr) g_main_context_iteration(context_, TRUE);
  g_main_context_pop_thread_default(context_);
  return result;
}

}  // namespace kestu::irc::vault
