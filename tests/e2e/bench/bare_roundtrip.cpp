// The baseline of the bridge benchmark: a bare WebKitGTK web view whose page
// makes N sequential message round trips to a main-world handler with reply,
// answered at once. Prints the mean microseconds per round trip and exits.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Returning TRUE tells WebKit that the reply is handled here. The answer is created with a
// reference of our own, which is dropped once the reply has been given.
gboolean on_ping(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                 gpointer) {
  JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), "linux-x86_64");
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  return TRUE;
}

// Ends the run: prints the figure, flushes it, then stops the main loop so that main can return.
// FALSE leaves the message unanswered, which is fine because the page does not wait for it.
gboolean on_done(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply*, gpointer) {
  char* text = jsc_value_to_string(value);
  std::printf("%s\n", text);
  std::fflush(stdout);
  g_free(text);
  gtk_main_quit();
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  const int calls = argc > 1 ? std::atoi(argv[1]) : 5000;
  gtk_init(&argc, &argv);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // The part after "::" must equal the name registered below. Signals are connected first, so no
  // message can arrive without a listener.
  g_signal_connect(content, "script-message-with-reply-received::ping", G_CALLBACK(on_ping),
                   nullptr);
  g_signal_connect(content, "script-message-with-reply-received::done", G_CALLBACK(on_done),
                   nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "ping", nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "done", nullptr);
  GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);
  // The clock starts after the warm-up, and each call waits for the one before. Milliseconds times
  // 1000 divided by the calls gives microseconds: 500 ms for 5000 calls is 100.
  const std::string page =
      "<!doctype html><script>(async () => {"
      "  const h = window.webkit.messageHandlers;"
      "  for (let i = 0; i < 200; i++) await h.ping.postMessage('x');"  // warm-up
      "  const t0 = performance.now();"
      "  for (let i = 0; i < " +
      std::to_string(calls) +
      "; i++) await h.ping.postMessage('x');"
      "  const us = (performance.now() - t0) * 1000 / " +
      std::to_string(calls) +
      ";"
      "  h.done.postMessage(String(us));"
      "})();</script>";
  // Loaded last, since the script uses both handlers as soon as it runs.
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), page.c_str(), "http://localhost/");
  gtk_main();
  return 0;
}
