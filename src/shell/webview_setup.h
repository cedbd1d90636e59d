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

// The bridge scripts joined in order, each on its own lines, with the operating
// system's name filled into the script named "core": a quoted placeholder ('…'
// or "…") becomes one JSON string literal, a bare one the same literal. No
// script of the page's world carries the invoke key.
std::string main_world_script(const std::vector<BridgeScript>& scripts,
                              std::string_view os_name);

// The isolated world's relay with the invoke key filled in the same way: the
// key lives only in that world, out of reach of the page's own scripts.
std::string relay_with_key(std::string relay, std::string_view key);

// The addresses, as user-script patterns ("kestu://localhost/*"), of the pages
// that get the bridge: the program's own origin (and, in a development build,
// the development server). Pages of any other origin get no bridge script.
std::vector<std::string> own_origin_patterns(const Context& context);

// Answers a request of the custom scheme from the context's assets.
SchemeResponse serve_scheme_request(const Context& context, const SchemeRequest& request);

}  // namespace kestu::shell
