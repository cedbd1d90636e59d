// The host's side of the page bridge: one message from a page in, exactly one
// answer out. Checks the invoke key, judges the caller's origin from its
// window's top-level address, then routes the call.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "shell/invoke.h"
#include "shell/origin.h"

namespace kestu::shell {

class AppState;

// Handles the text {"key":…,"cmd":…,"payload":…} (or "bytes": base64 in place
// of "payload") that the window labelled window_label sent. Answers through
// reply: "invalid bridge message" (with ": nested more than 128 levels deep"
// for a message nested past kMaxJsonDepth), "invalid invoke key" (nothing runs),
// "Command NAME not allowed by ACL" for a call the access table refuses (every
// call of a remote page), "Command NAME not found".
void handle_bridge_message(const std::shared_ptr<AppState>& app, const std::string& window_label,
                           std::string_view message, Reply reply);

// The gate and routing of one call of the page in window_label, once its
// message was read (name, payload and reply set): the caller's origin is
// judged from the window's top-level address.
void route_call(const std::shared_ptr<AppState>& app, const std::string& window_label,
                Invoke call);

// True for the addresses that the page's links hand to the system's handler
// rather than open in the window: "http:", "https:", "mailto:", "tel:".
bool opens_in_system_handler(std::string_view url);

// An address the page in window_label asked to open in a new window: a web
// address goes through the gate as the page's own "plugin:opener|open_url"
// call would (its scope decides; a refusal is written to the page's console);
// anything else is dropped.
void open_new_window_address(const std::shared_ptr<AppState>& app,
                             const std::string& window_label, std::string url);

}  // namespace kestu::shell
