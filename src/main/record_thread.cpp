/*
 * Runs app_context on a temporary thread with a chosen stack size and waits for it. Input and
 * result travel through one RecordJob on the caller's stack, which stays valid because the join
 * comes before the return.
 */
#include "main/record_thread.h"

#include <pthread.h>

#include <cstring>
#include <utility>

#include "base/system_error.h"
#include "context/app_context.h"

namespace kestu::host {
namespace {

struct RecordJob {
  std::unique_ptr<shell::AssetProvider> assets;
  std::optional<shell::Context> context;
};

void* record_thread_main(void* data) {
  auto* job = static_cast<RecordJob*>(data);
  pthread_setname_np(pthread_self(), kRecordThreadName);
  // An exception leaving a thread's entry function would end the process, so it stops here and
  // context stays empty.
  try {
    auto context = context::app_context(std::move(job->assets));
    if (context) job->context.emplace(std::move(context).value());
  } catch (...) {
    // An allocation failure here means no record; the caller reports it.
  }
  return nullptr;
}

}  // namespace

RecordOutcome build_record(std::unique_ptr<shell::AssetProvider> assets, std::size_t stack_size) {
  RecordOutcome outcome;
  RecordJob job{std::move(assets), std::nullopt};

  pthread_attr_t attr;
  // The pthread calls return their error number, so rc carries the first failure and skips the
  // later steps.
  int rc = pthread_attr_init(&attr);
  if (rc == 0) {
    rc = pthread_attr_setstacksize(&attr, stack_size);
    pthread_t thread;
    if (rc == 0) rc = pthread_create(&thread, &attr, record_thread_main, &job);
    pthread_attr_destroy(&attr);
    if (rc == 0) rc = pthread_join(thread, nullptr);
  }
  if (rc != 0) {
    outcome.kind = RecordOutcome::ThreadRefused;
    outcome.system_error = system_error_text(rc);
    return outcome;
  }
  if (job.context) {
    outcome.kind = RecordOutcome::Built;
    outcome.context = std::move(job.context);
  }
  // Without a context, kind keeps its default, NotBuilt.
  return outcome;
}

}  // namespace kestu::host
