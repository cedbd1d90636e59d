// The TLS variant of IrcStream and the client handshake that makes it.
#pragma once

#include <memory>
#include <string>

#include "base/result.h"
#include "irc/stream.h"
#include "irc/trust_anchors.h"

namespace kestu::irc {

inline constexpr const char* kTlsFailed = "falha no TLS (certificado ou conexão)";

// A name the TLS client accepts as a DNS name: ASCII labels of letters, digits,
// "-" and "_", 1 to 63 bytes each, 253 in all, no label starting or ending in "-".
bool is_tls_dns_name(std::string_view host);

// Runs a TLS 1.3/1.2 client handshake over the connected socket fd (which it
// owns from here on, closing it on failure). The server's chain must reach
// anchors and be valid for host: a DNS name (also sent as SNI) or an IP
// literal (no SNI). No client certificate.
Result<std::unique_ptr<IrcStream>> start_tls(int fd, const std::string& host,
                                             const TrustAnchors& anchors);

}  // namespace kestu::irc
