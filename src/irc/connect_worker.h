// The connect worker: resolves, checks every resolved address, connects with a
// time-out, sets the socket up and, for TLS, completes the handshake. Blocking;
// it runs on the blocking pool.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/result.h"
#include "irc/stream.h"
#include "irc/trust_anchors.h"

namespace kestu::irc {

inline constexpr const char* kCannotResolve = "não foi possível resolver o host";
inline constexpr const char* kCannotConnect = "não foi possível conectar";

// host is the normalised host (brackets, where given, kept). The error is the
// text irc_connect rejects with.
Result<std::unique_ptr<IrcStream>> irc_open_stream(const std::string& host, std::uint16_t port,
                                                   bool tls, const TrustAnchors& anchors);

}  // namespace kestu::irc
