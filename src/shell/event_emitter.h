// Host-to-page events: queued from any thread, delivered on the main thread.
// Everything emitted in one turn of the loop reaches each page in one script.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "shell/json.h"
#include "shell/window.h"

namespace kestu::shell {

class EventEmitter : public std::enable_shared_from_this<EventEmitter> {
 public:
  // post runs a job on the main thread; windows lists the windows whose pages
  // receive events (called there).
  using Post = std::function<void(std::function<void()>)>;
  using Windows = std::function<std::vector<std::shared_ptr<Window>>()>;
  // Made with std::make_shared: a posted flush holds it weakly.
  EventEmitter(Post post, Windows windows);

  // target: the label of the windows that receive it; nullopt for all. Fails,
  // and sends nothing, for a payload nested too deep to write.
  Status emit(std::optional<std::string> target, std::string_view event, const Json& payload);

 private:
  struct Queued {
    std::optional<std::string> target;
    std::string literal;  // {"event":…,"payload":…}, escaped for a script
  };
  void flush();

  Post post_;
  Windows windows_;
  std::mutex mutex_;
  std::vector<Queued> queue_;
  bool flush_posted_ = false;
};

}  // namespace kestu::shell
