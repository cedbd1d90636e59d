// The irc_connect command body: checks the request in a fixed order, records
// it, opens the connection on the blocking pool and starts its thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "irc/allowed.h"
#include "irc/host.h"
#include "irc/trust_anchors.h"

namespace kestu::irc {

inline constexpr const char* kPortInvalid = "porta inválida";
// The connect worker ended without a result (only while the runtime shuts down).
inline constexpr const char* kWorkerUnavailable = "não foi possível abrir a conexão";

// Called on an async-runtime worker thread with the decoded arguments; waits
// for the connect worker. Succeeds once "conectado" has been emitted and the
// connection's thread runs; otherwise the error is the rejection text.
Status irc_connect(const std::shared_ptr<IrcHost>& app, const std::string& id,
                   const std::string& host, std::uint16_t port, bool tls,
                   const std::vector<Permitido>& allowed);

// The same with other TLS trust anchors than the built-in roots. For tests
// only: the program itself always uses the overload above.
Status irc_connect_with_anchors(const std::shared_ptr<IrcHost>& app, const std::string& id,
                                const std::string& host, std::uint16_t port, bool tls,
                                const std::vector<Permitido>& allowed, const TrustAnchors& anchors);

}  // namespace kestu::irc
