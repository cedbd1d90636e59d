// The shell's custom scheme on one web context: registered secure and
// CORS-enabled, every request answered through WebViewSetup::serve.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "shell/backend.h"

namespace kestu::shell::gtk {

using ServeFn = std::function<SchemeResponse(const SchemeRequest&)>;

void register_scheme(WebKitWebContext* context, const std::string& scheme, ServeFn serve);

}  // namespace kestu::shell::gtk
