// Which hosts an IRC connection may name: normalisation and the checks that
// run on the requested host before anything is recorded or opened.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace kestu::irc {

inline constexpr const char* kHostInvalid = "host inválido";
inline constexpr const char* kHostBlocked = "host bloqueado";

// Trims Unicode white space, then every trailing ".", then lower-cases ASCII
// letters only (other letters stay as given).
std::string normalize_host(std::string_view host);

// Empty, or holding any white-space or control character: "host inválido".
Status check_host_form(std::string_view normalized);

// "localhost" itself or any name under ".localhost".
bool is_local_name(std::string_view normalized);
Status check_local_name(std::string_view normalized);

// The host without all leading and trailing square brackets.
std::string_view strip_brackets(std::string_view host);

// A host that is an IPv4/IPv6 literal (brackets stripped) in a blocked range:
// "host bloqueado". Names pass; resolution checks them later.
Status check_address_literal(std::string_view normalized);

}  // namespace kestu::irc
