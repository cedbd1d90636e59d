// The host's side of the page bridge: one message from a page in, exactly one
// answer out. Checks the invoke key, judges the caller's origin from its
// window's top-level address, then routes the call.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "shell/invoke.h"

namespace kestu::shell {

class AppState;

inline constexpr std::string_view kLocalOrigin = "kestu://localhost/";
inline constexpr std::string_view kDevelopmentOrigin = "http://localhost:5174/";

// Local only for the shell's own scheme under its local host, a
// "http://SCHEME.localhost/" address of another scheme the host registered
// (and, in a development build, the development server); every other address
// is remote.
CallOrigin judge_origin(std::string_view top_level_url,
                        std::span<const std::string> other_schemes = {});

// Handles the text {"key":…,"cmd":…,"payload":…} (or "bytes": base64 in place
// of "payload") that the window labelled window_label sent. Answers through
// reply: "invalid bridge message" (with ": nested more than 128 levels deep"
// for a message nested past kMaxJsonDepth), "invalid invoke key" (nothing runs),
// "Command NAME not allowed by ACL" for a call the access table refuses (every
// call of a remote page), "Command NAME not found".
void handle_bridge_message(const std::shared_ptr<AppState>& app, const std::string& window_label,
                           std::string_view message, Reply reply);

}  // namespace kestu::shell
