#include "shell/event_emitter.h"

#include <utility>

#include "shell/js_escape.h"
#include "shell/origin.h"

namespace kestu::shell {

EventEmitter::EventEmitter(Post post, Windows windows)
    : post_(std::move(post)), windows_(std::move(windows)) {}

namespace {
constexpr std::string_view kDispatchOpen = "window.__KESTU_INTERNALS__.dispatch([";
constexpr std::string_view kDispatchClose = "]);";

// "scheme://host[:port]" of an absolute address: what the page's own
// location.protocol + "//" + location.host reads while it shows that address.
std::string_view scheme_and_host(std::string_view url) {
  auto authority = url.find("://");
  if (authority == std::string_view::npos) return url;
  return url.substr(0, url.find('/', authority + 3));
}

// The page may have moved on by the time the script runs: it then checks
// where it runs. Location's attributes cannot be redefined by page scripts.
std::string origin_guard(std::string_view url) {
  return "if(location.protocol+\"//\"+location.host===" +
         js_string_literal(scheme_and_host(url)) + ")";
}
}  // namespace

Status EventEmitter::emit(std::optional<std::string> target, std::string_view event,
                          const Json& payload) {
  // Escaped on the emitting thread, so the main thread only joins texts.
  // Written by hand to spare copying the payload into a wrapping object.
  auto payload_literal = js_json_literal(payload);
  if (!payload_literal) return fail("payload " + payload_literal.error());
  std::string literal =
      "{\"event\":" + js_string_literal(event) + ",\"payload\":" + *payload_literal + "}";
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
  return {};
}

void EventEmitter::flush() {
  std::vector<Queued> events;
  {
    std::lock_guard lock(mutex_);
    events.swap(queue_);
    flush_posted_ = false;
  }
  if (events.empty()) return;
  std::size_t total = kDispatchOpen.size() + kDispatchClose.size();
  for (const auto& e : events) total += e.literal.size() + 1;
  for (const auto& window : windows_()) {
    // Only the program's own pages hear host events; a page of another origin
    // that the window shows now loses them (they are not kept for later).
    const std::string url = window->url();
    if (judge_origin(url).kind != OriginKind::Local) continue;
    std::string script = origin_guard(url);
    script.reserve(script.size() + total);
    script += kDispatchOpen;
    bool any = false;
    for (const auto& e : events) {
      if (e.target && *e.target != window->label()) continue;
      if (any) script += ',';
      script += e.literal;
      any = true;
    }
    if (!any) continue;
    script += kDispatchClose;
    // Delivery is fire and forget: a window that cannot run it loses nothing else.
    (void)window->eval(std::move(script));
  }
}

}  // namespace kestu::shell
