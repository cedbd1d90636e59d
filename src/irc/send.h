// The irc_send and irc_close command bodies: they only queue, never do I/O.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "irc/registry.h"

namespace kestu::irc {

inline constexpr const char* kEmptyLine = "linha vazia";
// Longest line text sent; CR LF makes it the protocol's 512 bytes.
inline constexpr std::size_t kMaxSentLineBytes = 510;

// NUL, CR and LF removed, then cut to at most 510 bytes on a character
// boundary. Exposed for tests.
std::string prepare_irc_line(std::string_view line);

// Queues the prepared line plus CR LF. "linha vazia" is judged before the
// registry is consulted; then "conexão não encontrada" or "conexão fechada".
Status irc_send(Irc& irc, const std::string& id, std::string_view line);

// Queues a close request when the id is registered; always succeeds.
Status irc_close(Irc& irc, const std::string& id);

}  // namespace kestu::irc
