#pragma once

#include <string>

namespace kestu::irc {

// The TLS library's description of its most recent error on this thread
// (the queue is emptied).
std::string tls_error_text();

}  // namespace kestu::irc
