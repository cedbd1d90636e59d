// The benchmarks' anchor: a bare WebKitGTK program of our own. It serves a
// folder on its own custom scheme (read from disk on each request, no
// compression, no policy), shows bare://localhost/index.html in one window,
// and answers two main-world message handlers with reply:
//
//   ping            -> "linux-x86_64", at once (the bridge round trip's anchor)
//   emit {count, batch}
//                   -> null, then evaluates `count` events for the bridge's own
//                      page-side dispatch, `batch` per turn of the main loop at
//                      the priority the program's main queue uses
//
//   bare_web FOLDER [--core CORE_JS]
//
// --core puts the program's core bridge script into the top frame, so the page
// side of events is the same as the program's; only the host side differs.
// With WEBKIT_INSPECTOR_SERVER set it lets WebKitWebDriver drive its one view,
// as the program's benchmark build does.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* kScheme = "bare";
// Must equal what location.protocol + "//" + location.host gives for the page loaded in main, or
// the emitted script skips its dispatch.
constexpr const char* kOrigin = "bare://localhost";

// Compares the end of the path, case included. No suffix here is the end of another, so the order
// of the rows does not matter. The types count: browsers refuse module scripts without a
// JavaScript type and streaming compilation without application/wasm.
const char* content_type(const char* path) {
  static const struct {
    const char* suffix;
    const char* type;
  } kTypes[] = {{".html", "text/html; charset=utf-8"},
                {".js", "text/javascript"},
                {".mjs", "text/javascript"},
                {".css", "text/css"},
                {".wasm", "application/wasm"},
                {".png", "image/png"},
                {".svg", "image/svg+xml"},
                {".json", "application/json"}};
  for (const auto& entry : kTypes) {
    if (g_str_has_suffix(path, entry.suffix)) return entry.type;
  }
  return "application/octet-stream";
}

// Runs on the main loop and reads the whole file before it answers, so a large file holds up other
// events for that long.
void serve(WebKitURISchemeRequest* request, gpointer folder) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  // A path with ".." anywhere in it, even inside a file name, gets the index page instead of an
  // error.
  if (!path || std::strstr(path, "..")) path = "/index.html";
  if (std::strcmp(path, "/") == 0) path = "/index.html";
  // Joins with a single separator, so the leading slash of path does not make it absolute.
  char* file = g_build_filename(static_cast<const char*>(folder), path, nullptr);
  char* bytes = nullptr;
  gsize length = 0;
  GError* error = nullptr;
  if (!g_file_get_contents(file, &bytes, &length, &error)) {
    // WebKit does not take over the error, so it is freed here, along with the file name. bytes
    // was not set on failure.
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    g_free(file);
    return;
  }
  // The stream takes over bytes and frees them with g_free when it is done. WebKit may still be
  // reading after this function returns, so they must not be freed here.
  GInputStream* stream = g_memory_input_stream_new_from_data(bytes, length, g_free);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(length));
  webkit_uri_scheme_response_set_content_type(response, content_type(path));
  webkit_uri_scheme_request_finish_with_response(request, response);
  // The response and the request hold references of their own; these two calls only drop ours.
  g_object_unref(response);
  g_object_unref(stream);
  g_free(file);
}

// Answers inside the signal handler, with no trip through the main loop. TRUE tells WebKit that
// the message was handled and the reply is taken care of.
gboolean on_ping(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                 gpointer) {
  JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), "linux-x86_64");
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  return TRUE;
}

// State of one emit request between turns of the main loop. It belongs to the idle source, and
// emit_batch deletes it on the last turn. next is the first event not yet sent.
struct Emission {
  WebKitWebView* view;
  long next = 0;
  long count = 0;
  long batch = 1;
};

// The same script text the program's emitter writes for these events.
gboolean emit_batch(gpointer data) {
  auto* emission = static_cast<Emission*>(data);
  // A count of 10 with a batch of 4 sends 0..3, 4..7 and 8..9, then stops. A count of 0 sends one
  // empty list and stops.
  const long end = std::min(emission->count, emission->next + emission->batch);
  // The origin is checked in the page when the script runs, so a document from elsewhere receives
  // no events.
  std::string script = "if(location.protocol+\"//\"+location.host===\"";
  script += kOrigin;
  script += "\")window.__KESTU_INTERNALS__.dispatch([";
  for (long i = emission->next; i < end; ++i) {
    if (i != emission->next) script += ',';
    script += "{\"event\":\"e2e-tick\",\"payload\":" + std::to_string(i) + "}";
  }
  script += "]);";
  // No callback is given, so the next batch does not wait for this one to be evaluated.
  webkit_web_view_evaluate_javascript(emission->view, script.c_str(),
                                      static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
  emission->next = end;
  if (end < emission->count) return G_SOURCE_CONTINUE;
  // Returning G_SOURCE_REMOVE ends the source, so nothing uses the state after this.
  delete emission;
  return G_SOURCE_REMOVE;
}

// Falls back when the message is not an object or the property is missing or not a number.
// Fractions are cut off: 2.9 becomes 2.
long member(JSCValue* object, const char* name, long fallback) {
  if (!jsc_value_is_object(object)) return fallback;
  JSCValue* value = jsc_value_object_get_property(object, name);
  const long result = jsc_value_is_number(value) ? static_cast<long>(jsc_value_to_double(value))
                                                 : fallback;
  g_object_unref(value);
  return result;
}

gboolean on_emit(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                 gpointer view) {
  auto* emission = new Emission{WEBKIT_WEB_VIEW(view)};
  emission->count = member(value, "count", 1);
  // Without a batch, all events go out in one turn. The minimum of 1 matters: with 0, next would
  // never advance and the source would run forever.
  emission->batch = std::max(1L, member(value, "batch", emission->count));
  JSCValue* answer = jsc_value_new_null(jsc_value_get_context(value));
  // The reply is given before the source is added, so no event is sent ahead of it.
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  // Idle sources normally run at a lower priority, so the default one is named here. No destroy
  // function is passed because emit_batch frees the state itself.
  g_idle_add_full(G_PRIORITY_DEFAULT, emit_batch, emission, nullptr);
  return TRUE;
}

// Hands the driver the one existing view instead of opening a new one.
WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer view) {
  return WEBKIT_WEB_VIEW(view);
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer view) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "bare_web");
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // The session exists only from this signal on, so its handler is connected here and not in main.
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), view);
}

void add_core_script(WebKitUserContentManager* content, const char* path) {
  char* source = nullptr;
  if (!g_file_get_contents(path, &source, nullptr, nullptr)) {
    g_printerr("bare_web: cannot read %s\n", path);
    std::exit(2);
  }
  std::string text = source;
  g_free(source);
  const std::string placeholder = "__KESTU_OS_NAME__";
  // Replaces each occurrence, searching from the start again each time. This ends because "linux"
  // does not contain the placeholder.
  for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder))
    text.replace(at, placeholder.size(), "linux");
  // Injected at document start, so the bridge is there before the page's own scripts run. The two
  // null lists mean no restriction by address.
  WebKitUserScript* script = webkit_user_script_new(
      text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

}  // namespace

int main(int argc, char** argv) {
  // Removes GTK's own options from argv, so it must run before the folder is taken from argv[1].
  gtk_init(&argc, &argv);
  if (argc < 2) {
    g_printerr("usage: bare_web FOLDER [--core CORE_JS]\n");
    return 2;
  }
  const char* folder = argv[1];
  const bool automation = std::getenv("WEBKIT_INSPECTOR_SERVER") != nullptr;

  WebKitWebContext* context = webkit_web_context_get_default();
  // folder points into argv, which outlives the main loop, so no destroy function is needed.
  webkit_web_context_register_uri_scheme(context, kScheme, serve, const_cast<char*>(folder),
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  // Module scripts are requested in CORS mode, which a custom scheme has to be enabled for.
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  if (argc > 3 && std::strcmp(argv[2], "--core") == 0) add_core_script(content, argv[3]);
  // A null world name means the page's main world. The name registered here must match the detail
  // after "::" in the signals connected below.
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "ping", nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "emit", nullptr);

  // These properties can be set only at construction, hence g_object_new with all three at once.
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "user-content-manager", content,
                                            "is-controlled-by-automation", automation, nullptr));
  g_signal_connect(content, "script-message-with-reply-received::ping", G_CALLBACK(on_ping),
                   nullptr);
  g_signal_connect(content, "script-message-with-reply-received::emit", G_CALLBACK(on_emit),
                   view);
  if (automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), view);
  }

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "bare_web");
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  // A page that closes itself destroys the window, whose destroy signal in turn ends gtk_main.
  g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_widget_destroy), window);
  gtk_widget_show_all(window);
  // Loaded last, once the scheme, scripts and handlers are in place, so the page's first messages
  // find a listener.
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bare://localhost/index.html");
  gtk_main();
  return 0;
}
