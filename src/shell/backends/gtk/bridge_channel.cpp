#include "shell/backends/gtk/bridge_channel.h"

#include <memory>
#include <utility>

#include "shell/backends/gtk/compat.h"
#include "shell/backends/gtk/main_queue.h"

namespace kestu::shell::gtk {

std::string answer_text(bool ok, const Json& value) {
  // Written around the value's own text: an object holding a copy of the
  // value would only be dumped again. Members in the order a dump sorts them.
  std::string text = ok ? R"({"ok":true,"value":)" : R"({"error":)";
  text += value.dump(-1, ' ', false, Json::error_handler_t::replace);
  text += ok ? "}" : R"(,"ok":false})";
  return text;
}

namespace {

// One pending WebKit reply. WebKit objects are only touched on the main
// thread, so the last owner, whichever thread drops it, sends it there.
//
// A late answer travels as the text of the reply's error message, which the
// relay in the isolated world reads back (relay.js). A value would have to be
// a JSCValue of the JavaScript context WebKit decodes messages in, and WebKit
// lets that context go once no message has come for a while (10 s in 2.50);
// a value made later in the message's old context, which a held reference
// keeps alive, is read against the new one and brings the process down.
// Text needs no context at all, so an answer may come at any time: WebKit
// delivers it, or drops it when the page that asked is gone.
//
// Fast path: an answer given while the message's own signal still runs (most
// commands answer at once) goes as a string value of the message's context,
// which is WebKit's current one then; it resolves rather than rejects, which
// spares WebKit making an Error of it. The context is never kept past the signal.
struct PendingReply {
  WebKitScriptMessageReply* reply = nullptr;
  JSCContext* signal_context = nullptr;  // set only while the signal runs
  bool answered = false;

  void answer(const std::string& text) {
    if (answered) return;
    answered = true;
    if (signal_context != nullptr) {
      JSCValue* value = jsc_value_new_string(signal_context, text.c_str());
      webkit_script_message_reply_return_value(reply, value);
      g_object_unref(value);
      return;
    }
    webkit_script_message_reply_return_error_message(reply, text.c_str());
  }

  ~PendingReply() {
    // Every promise settles: a reply dropped unanswered rejects.
    answer(answer_text(false, "the call was dropped without an answer"));
    webkit_script_message_reply_unref(reply);
  }
};

std::shared_ptr<PendingReply> hold_reply(WebKitScriptMessageReply* reply) {
  auto* pending = new PendingReply{webkit_script_message_reply_ref(reply)};
  auto queue = MainQueue::instance();
  return std::shared_ptr<PendingReply>(pending, [queue](PendingReply* p) {
    if (queue->on_main_thread()) {
      delete p;
    } else {
      queue->post([p] { delete p; });
    }
  });
}

// Read while the signal runs: `value` and its context are WebKit's and are
// not kept past it.
std::string message_text(JSCValue* value) {
  char* text =
      jsc_value_is_string(value) ? jsc_value_to_string(value) : jsc_value_to_json(value, 0);
  std::string result = text ? text : "";
  g_free(text);
  return result;
}

}  // namespace

BridgeChannel::BridgeChannel(WebKitUserContentManager* manager,
                             const std::vector<std::string>& origins,
                             const std::string& main_world_script,
                             const std::string& isolated_world_script, MessageFn on_message)
    : manager_(WEBKIT_USER_CONTENT_MANAGER(g_object_ref(manager))),
      on_message_(std::move(on_message)) {
  // WebKit's allow list: a page of any other origin gets neither script, so
  // neither the bridge object nor the relay that holds the key.
  std::vector<const char*> allow;
  for (const auto& origin : origins) allow.push_back(origin.c_str());
  allow.push_back(nullptr);
  WebKitUserScript* main_world =
      webkit_user_script_new(main_world_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow.data(), nullptr);
  webkit_user_content_manager_add_script(manager_, main_world);
  webkit_user_script_unref(main_world);

  WebKitUserScript* relay = webkit_user_script_new_for_world(
      isolated_world_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kIsolatedWorldName, allow.data(), nullptr);
  webkit_user_content_manager_add_script(manager_, relay);
  webkit_user_script_unref(relay);

  const std::string signal =
      std::string("script-message-with-reply-received::") + kMessageHandlerName;
  handler_id_ = g_signal_connect(manager_, signal.c_str(),
                                 G_CALLBACK(&BridgeChannel::on_script_message), this);
  // Only the isolated world gets window.webkit.messageHandlers.kestu: neither
  // the page's own scripts nor any frame can post to it.
  webkit_user_content_manager_register_script_message_handler_with_reply(
      manager_, kMessageHandlerName, kIsolatedWorldName);
}

BridgeChannel::~BridgeChannel() {
  // The signal carries a raw pointer to this channel, so it goes first. The reference taken in the
  // constructor keeps the manager valid until the last line.
  g_signal_handler_disconnect(manager_, handler_id_);
  unregister_message_handler(manager_, kMessageHandlerName, kIsolatedWorldName);
  g_object_unref(manager_);
}

gboolean BridgeChannel::on_script_message(WebKitUserContentManager*, JSCValue* value,
                                          WebKitScriptMessageReply* reply, gpointer self) {
  auto* channel = static_cast<BridgeChannel*>(self);
  auto pending = hold_reply(reply);
  auto queue = MainQueue::instance();
  Reply answer([pending, queue](bool ok, Json result) {
    auto deliver = [pending, text = answer_text(ok, result)] { pending->answer(text); };
    if (queue->on_main_thread()) {
      deliver();
    } else {
      queue->post(std::move(deliver));
    }
  });
  pending->signal_context = jsc_value_get_context(value);
  if (channel->on_message_) {
    channel->on_message_(message_text(value), answer);
  } else {
    answer.reject("the bridge is not connected");
  }
  pending->signal_context = nullptr;
  return TRUE;
}

}  // namespace kestu::shell::gtk
