/*
 * Connects a URI scheme of a web context to a C++ function that produces responses.
 * register_scheme() stores the function with the context, WebKit passes it to on_request() with
 * each request, and respond() turns the result into a WebKit response. The answer is handed over
 * before on_request() returns, so a slow serve function holds up the thread it runs on.
 */
#include "shell/backends/gtk/scheme_handler.h"

#include <libsoup/soup.h>

#include <exception>
#include <utility>

#include "shell/backends/gtk/compat.h"

namespace kestu::shell::gtk {
namespace {

void respond(WebKitURISchemeRequest* request, SchemeResponse response) {
  // The body moves into GBytes owned by the stream: no copy.
  auto* body = new Bytes(std::move(response.body));
  // The body is deleted when the last reference to the bytes goes, which may be after this
  // function returns, while WebKit still reads the stream.
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<Bytes*>(p); }, body);
  const auto length = static_cast<gint64>(g_bytes_get_size(bytes));
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);

  WebKitURISchemeResponse* answer = webkit_uri_scheme_response_new(stream, length);
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(answer, static_cast<guint>(response.status), nullptr);
  if (!response.content_type.empty()) {
    webkit_uri_scheme_response_set_content_type(answer, response.content_type.c_str());
  }
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // Appending keeps repeated names as separate headers.
  for (const auto& [name, value] : response.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  // Done after the loop so that content_type wins over a Content-Type among the headers.
  if (!response.content_type.empty()) {
    soup_message_headers_replace(headers, "Content-Type", response.content_type.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(answer, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, answer);
  g_object_unref(answer);
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto& serve = *static_cast<ServeFn*>(data);
  SchemeRequest incoming;
  incoming.uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  incoming.path = path ? path : "/";
  incoming.method = request_method(request);
  SchemeResponse response;
  try {
    response = serve(incoming);
  } catch (const std::exception& e) {
    // A fault in serving must not take the process down with it.
    response = SchemeResponse{};
    response.status = 500;
    response.content_type = "text/plain";
    const std::string text = e.what();
    response.body.assign(text.begin(), text.end());
  }
  respond(request, std::move(response));
}

}  // namespace

void register_scheme(WebKitWebContext* context, const std::string& scheme, ServeFn serve) {
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  // The context owns this heap copy of serve and deletes it through the last argument, so the data
  // pointer in on_request() does not depend on the caller's function object.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), &on_request,
                                         new ServeFn(std::move(serve)),
                                         [](gpointer p) { delete static_cast<ServeFn*>(p); });
}

}  // namespace kestu::shell::gtk
