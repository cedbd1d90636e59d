// The `allowed` argument of irc_connect: the servers the caller may reach,
// how it is read from JSON and how a request is matched against it.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace kestu::irc {

inline constexpr const char* kNetworkNotAllowed = "rede não autorizada";

// One permitted server. `host` is compared after normalize_host.
struct Permitido {
  std::string host;
  std::uint16_t port = 0;
  bool tls = false;

  bool operator==(const Permitido&) const = default;
};

// Reads an array of records, each either {"host","port","tls"} (each key once,
// any order, other keys ignored) or [host, port, tls]. Types are never
// converted. The error is the bare reason; the caller frames it.
//
// A parsed nlohmann value keeps only the last of two equal keys, so a record
// with a key given twice can only be refused from the JSON text; prefer
// read_allowed_json_text when the argument's text is at hand.
Result<std::vector<Permitido>> read_allowed(const nlohmann::json& value);
Result<std::vector<Permitido>> read_allowed_json_text(std::string_view json_text);

// First record in order whose normalised host equals normalized_host byte for
// byte and whose port and TLS flag are equal.
bool allowlist_matches(const std::vector<Permitido>& allowed, std::string_view normalized_host,
                       std::uint16_t port, bool tls);
Status check_allowlist(const std::vector<Permitido>& allowed, std::string_view normalized_host,
                       std::uint16_t port, bool tls);

}  // namespace kestu::irc
