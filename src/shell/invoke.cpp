/*
 * Backs Reply with one shared state, whose atomic flag decides which answer, or the last copy's
 * destruction, reaches the sink.
 */
#include "shell/invoke.h"

#include <atomic>
#include <utility>

namespace kestu::shell {

struct Reply::State {
  explicit State(Sink s) : sink(std::move(s)) {}
  ~State() {
    if (!answered.exchange(true) && sink) sink(false, Json(kReplyDropped));
  }
  std::atomic<bool> answered{false};
  Sink sink;  // touched only by the one caller that wins `answered`
};

Reply::Reply(Sink sink) : state_(std::make_shared<State>(std::move(sink))) {}

bool Reply::answered() const {
  return state_ && state_->answered.load();
}

void Reply::answer(bool ok, Json value) const {
  if (!state_ || state_->answered.exchange(true)) return;
  if (state_->sink) {
    // Moved out first, so whatever the sink captured is released when this call ends, not when the
    // last copy goes.
    Sink sink = std::move(state_->sink);
    state_->sink = nullptr;
    sink(ok, std::move(value));
  }
}

}  // namespace kestu::shell
