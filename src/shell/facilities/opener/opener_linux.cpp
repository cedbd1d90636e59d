/*
 * Launches the URI's default handler through GIO, reporting failure as text.
 */
#include <gio/gio.h>

#include "shell/facilities/opener/opener.h"

namespace kestu::shell::opener {

Status launch_default_handler(const std::string& url) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) return {};
  // Copied out first, since g_clear_error frees the message with the error.
  std::string text = error ? error->message : "could not open " + url;
  g_clear_error(&error);
  return fail(text);
}

}  // namespace kestu::shell::opener
