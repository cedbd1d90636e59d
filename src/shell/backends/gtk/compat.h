// GTK and WebKitGTK version quirks, kept in one place. The rest of the
// backend calls these instead of version-dependent API directly.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace kestu::shell::gtk {

// Runs `script` in the main world of the top frame; nothing waits for it.
inline void evaluate_script(WebKitWebView* view, const std::string& script) {
#if WEBKIT_CHECK_VERSION(2, 40, 0)
  webkit_web_view_evaluate_javascript(view, script.data(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
#else
  webkit_web_view_run_javascript(view, script.c_str(), nullptr, nullptr, nullptr);
#endif
}

// The request's method; scheme requests before 2.36 could not tell, and the
// shell only ever loads its pages with GET.
inline std::string request_method(WebKitURISchemeRequest* request) {
#if WEBKIT_CHECK_VERSION(2, 36, 0)
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  return method ? method : "GET";
#else
  (void)request;
  return "GET";
#endif
}

// The 4.x API names the world in a separate "_in_world" function; 6.0 merged them.
inline void unregister_message_handler(WebKitUserContentManager* manager, const char* name,
                                       const char* world_name) {
  webkit_user_content_manager_unregister_script_message_handler_in_world(manager, name, world_name);
}

// The time of the event being handled, or of the last input event the window
// saw when there is none (a bridge call runs outside any GDK event).
inline guint32 event_time_or(guint32 last_input_time) {
  guint32 now = gtk_get_current_event_time();
  return now != GDK_CURRENT_TIME ? now : last_input_time;
}

}  // namespace kestu::shell::gtk
