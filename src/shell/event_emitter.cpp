#include "shell/event_emitter.h"

#include <utility>

#include "shell/js_escape.h"

namespace kestu::shell {

EventEmitter::EventEmitter(Post post, Windows windows)
    : post_(std::move(post)), windows_(std::move(windows)) {}

std::string EventEmitter::dispatch_script(std::string_view events_literal) {
  std::string script = "window.__KESTU_INTERNALS__.dispatch(";
  script += events_literal;
  script += ");";
  return script;
}

void EventEmitter::emit(std::optional<std::string> target, std::string_view event,
                        const Json& payload) {
  // Escaped on the emitting thread, so the main thread only joins texts.
  std::string literal = js_json_literal(Json{{"event", std::string(event)}, {"payload", payload}});
  bool post_flush = false;
  {
    std::lock_guard lock(mutex_);
    queue_.push_back({std::move(target), std::move(literal)});
    post_flush = !flush_posted_;
    flush_posted_ = true;
  }
  // One flush per turn: later emits join the queue the posted flush will take.
  if (post_flush) {
    post_([weak = weak_from_this()] {
      if (auto self = weak.lock()) self->flush();
    });
  }
}

void EventEmitter::flush() {
  std::vector<Queued> events;
  {
    std::lock_guard lock(mutex_);
    events.swap(queue_);
    flush_posted_ = false;
  }
  if (events.empty()) return;
  for (const auto& window : windows_()) {
    std::string array = "[";
    bool any = false;
    for (const auto& e : events) {
      if (e.target && *e.target != window->label()) continue;
      if (any) array += ',';
      array += e.literal;
      any = true;
    }
    if (!any) continue;
    array += ']';
    // Delivery is fire and forget: a window that cannot run it loses nothing else.
    (void)window->eval(dispatch_script(array));
  }
}

}  // namespace kestu::shell
