// One command call from a page, as the bridge hands it to a command handler.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "shell/acl/access.h"
#include "shell/json.h"

namespace kestu::shell {

class AppState;

// The bridge's two payload modes: a JSON value (normally an object of named
// arguments) or raw bytes.
using Bytes = std::vector<std::uint8_t>;
using Payload = std::variant<Json, Bytes>;

// Answers a call exactly once. Copies share one state: whichever copy answers
// first wins and every later answer is ignored, so the bridge can keep a copy to
// reject calls a handler released unanswered. When the last copy goes away
// unanswered, the call is rejected with kReplyDropped so the page never waits
// forever. Safe to use from any thread; the sink must be too (the backend's
// sink carries the answer to the page on the main thread).
class Reply {
 public:
  // ok = true resolves the page's promise with value, false rejects it with value.
  using Sink = std::function<void(bool ok, Json value)>;

  Reply() = default;
  explicit Reply(Sink sink);

  void resolve(Json value) const { answer(true, std::move(value)); }
  void reject(Json value) const { answer(false, std::move(value)); }
  bool answered() const;

  static constexpr const char* kReplyDropped = "command ended without an answer";

 private:
  void answer(bool ok, Json value) const;
  struct State;
  std::shared_ptr<State> state_;
};

// Where the calling page comes from, as the bridge judged it.
enum class OriginKind { Local, Remote };
struct CallOrigin {
  OriginKind kind = OriginKind::Remote;
  std::string url;  // full address of the calling page (top-level)
};

struct Invoke {
  std::string name;
  Payload payload;
  // The payload's JSON text as the page wrote it; empty for a bytes payload or
  // a call not made from a message. Payload keeps only the last of a key given
  // twice: a reader that must refuse such a key reads this text instead.
  std::string payload_text;
  std::string window_label;
  std::string webview_label;
  CallOrigin origin;
  // The table entries that let a shell command through; a command with
  // scopes finds its values through them.
  std::vector<AccessEntry> access;
  Reply reply;
  // The application the call reached; App{call.app_state} (or app_of(call)
  // in shell/app.h) gives its handle.
  std::shared_ptr<AppState> app_state;
};

// Returns true when it recognised the name (and then answers, now or later),
// false when it released the call unanswered.
using CommandHandler = std::function<bool(Invoke)>;

}  // namespace kestu::shell
