// The web view's side of the bridge: the shell's scripts in the top frame and
// the message handler "kestu", reachable only from the shell's isolated world.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <vector>

#include "shell/invoke.h"

namespace kestu::shell::gtk {

inline constexpr const char* kMessageHandlerName = "kestu";
inline constexpr const char* kIsolatedWorldName = "kestu-bridge";

using MessageFn = std::function<void(std::string message, Reply reply)>;

// The text the page-side promise settles from: {"ok":true,"value":…} or
// {"ok":false,"error":…}. Invalid UTF-8 in strings becomes U+FFFD.
std::string answer_text(bool ok, const Json& value);

class BridgeChannel {
 public:
  // Adds both scripts (top frame, document start, only in pages whose address
  // matches one of `origins`) and the handler to `manager`.
  BridgeChannel(WebKitUserContentManager* manager, const std::vector<std::string>& origins,
                const std::string& main_world_script, const std::string& isolated_world_script,
                MessageFn on_message);
  ~BridgeChannel();
  BridgeChannel(const BridgeChannel&) = delete;
  BridgeChannel& operator=(const BridgeChannel&) = delete;

 private:
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                                    WebKitScriptMessageReply* reply, gpointer self);

  WebKitUserContentManager* manager_;
  MessageFn on_message_;
  gulong handler_id_ = 0;
};

}  // namespace kestu::shell::gtk
