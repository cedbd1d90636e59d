#include "shell/backends/gtk/bridge_channel.h"

#include <memory>
#include <utility>

#include "shell/backends/gtk/compat.h"
#include "shell/backends/gtk/main_queue.h"

namespace kestu::shell::gtk {

std::string answer_text(bool ok, const Json& value) {
  Json answer = Json::object();
  answer["ok"] = ok;
  answer[ok ? "value" : "error"] = value;
  return answer.dump(-1, ' ', false, Json::error_handler_t::replace);
}

namespace {

// One pending WebKit reply. WebKit objects are only touched on the main
// thread, so the last owner, whichever thread drops it, sends it there.
struct PendingReply {
  WebKitScriptMessageReply* reply = nullptr;
  JSCContext* context = nullptr;
  bool answered = false;

  // The answer goes as its JSON text, a string: the relay hands it on as it
  // is, so no JavaScript object is built from it and serialised again here.
  void answer(const std::string& text) {
    if (answered) return;
    answered = true;
    JSCValue* value = jsc_value_new_string(context, text.c_str());
    webkit_script_message_reply_return_value(reply, value);
    if (value) g_object_unref(value);
  }

  ~PendingReply() {
    // Every promise settles: a reply dropped unanswered rejects.
    answer(answer_text(false, "the call was dropped without an answer"));
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  }
};

std::shared_ptr<PendingReply> hold_reply(WebKitScriptMessageReply* reply, JSCContext* context) {
  auto* pending =
      new PendingReply{webkit_script_message_reply_ref(reply), JSC_CONTEXT(g_object_ref(context))};
  auto queue = MainQueue::instance();
  return std::shared_ptr<PendingReply>(pending, [queue](PendingReply* p) {
    if (queue->on_main_thread()) {
      delete p;
    } else {
      queue->post([p] { delete p; });
    }
  });
}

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
  g_signal_handler_disconnect(manager_, handler_id_);
  unregister_message_handler(manager_, kMessageHandlerName, kIsolatedWorldName);
  g_object_unref(manager_);
}

gboolean BridgeChannel::on_script_message(WebKitUserContentManager*, JSCValue* value,
                                          WebKitScriptMessageReply* reply, gpointer self) {
  auto* channel = static_cast<BridgeChannel*>(self);
  auto pending = hold_reply(reply, jsc_value_get_context(value));
  auto queue = MainQueue::instance();
  Reply answer([pending, queue](bool ok, Json result) {
    auto deliver = [pending, text = answer_text(ok, result)] { pending->answer(text); };
    if (queue->on_main_thread()) {
      deliver();
    } else {
      queue->post(std::move(deliver));
    }
  });
  if (channel->on_message_) {
    channel->on_message_(message_text(value), answer);
  } else {
    answer.reject("the bridge is not connected");
  }
  return TRUE;
}

}  // namespace kestu::shell::gtk
