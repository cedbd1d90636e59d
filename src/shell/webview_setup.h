// What every web view of the application is set up with: its start address,
// the scripts put into its pages and the serving of the custom scheme.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shell/backend.h"
#include "shell/context.h"

namespace kestu::shell {

inline constexpr const char* kShellScheme = "kestu";
inline constexpr const char* kShellHost = "localhost";

// "kestu://localhost/" + the window's page (a leading "/" dropped); in a
// development build with a development address, that address instead.
std::string start_url(const WindowConfig& window, const Context& context);

// The bridge scripts joined in order, each on its own lines, with the
// placeholders of the script named "core" filled: a quoted placeholder ('…' or "…") becomes one
// JSON string literal, a bare one the same literal.
std::string main_world_script(const std::vector<BridgeScript>& scripts, std::string_view key,
                              std::string_view os_name);

// Answers a request of the custom scheme from the context's assets.
SchemeResponse serve_scheme_request(const Context& context, const SchemeRequest& request);

}  // namespace kestu::shell
