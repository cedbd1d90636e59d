// A URL record as the WHATWG URL Standard defines it, kept as its serialisation
// (one string) plus the offsets of its components.
//
//   auto url = kestu::url::parse("HTTPS://Example.COM/a/../b?q#f");
//   url->href();  // "https://example.com/b?q#f"
//
// Input is read as UTF-8. Byte sequences that are not valid UTF-8 are decoded
// to U+FFFD the way a browser's TextDecoder does (each maximal invalid
// subpart becomes one U+FFFD), so parsing never fails or crashes on them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace kestu::url {

class Url;

// The basic URL parser: `input` against an optional `base`. A failure carries
// a short reason ("invalid URL: ...").
Result<Url> parse(std::string_view input, const Url* base = nullptr);

// Whether `scheme` (lower case, without ':') is one of the special schemes.
bool is_special_scheme(std::string_view scheme);

// Default port of a special scheme, if it has one.
std::optional<uint16_t> default_port(std::string_view scheme);

class Url {
 public:
  // The getters follow the URL interface of browsers (`new URL(x).pathname`).
  const std::string& href() const { return href_; }
  std::string_view scheme() const { return view(0, scheme_end_); }        // "https"
  std::string_view protocol() const { return view(0, scheme_end_ + 1); }  // "https:"
  std::string_view username() const { return view(username_start_, username_end_); }
  std::string_view password() const { return view(password_start_, password_end_); }
  std::string_view hostname() const { return view(host_start_, host_end_); }
  std::string_view host() const;  // hostname plus ":port" when a port is set
  std::string port() const;       // "" when the port is null
  std::optional<uint16_t> port_number() const { return port_; }
  std::string_view pathname() const { return view(path_start_, path_end()); }
  std::string_view search() const;  // "" or "?query" (empty query gives "")
  std::string_view hash() const;    // "" or "#fragment" (empty fragment gives "")
  std::string origin() const;       // ASCII serialisation of the origin; "null" if opaque

  // The record's own view, for the cases the getters flatten.
  bool has_host() const { return has_host_; }  // false: host is null
  bool has_opaque_path() const { return opaque_path_; }
  bool is_special() const { return special_; }
  std::optional<std::string_view> query() const;     // without '?'
  std::optional<std::string_view> fragment() const;  // without '#'

  friend bool operator==(const Url& a, const Url& b) { return a.href_ == b.href_; }

 private:
  friend class Serializer;
  Url() = default;

  static constexpr uint32_t kNone = UINT32_MAX;

  std::string_view view(uint32_t begin, uint32_t end) const {
    return std::string_view(href_).substr(begin, end - begin);
  }
  uint32_t path_end() const;

  std::string href_;
  uint32_t scheme_end_ = 0;  // index of the ':' after the scheme
  uint32_t username_start_ = 0, username_end_ = 0;
  uint32_t password_start_ = 0, password_end_ = 0;
  uint32_t host_start_ = 0, host_end_ = 0;
  uint32_t port_start_ = 0;          // index of ':' before the port, or host_end_
  uint32_t path_start_ = 0;          // after a "/." that keeps a "//" path from reading as a host
  uint32_t query_start_ = kNone;     // index of '?'
  uint32_t fragment_start_ = kNone;  // index of '#'
  std::optional<uint16_t> port_;
  bool has_host_ = false;
  bool opaque_path_ = false;
  bool special_ = false;
};

}  // namespace kestu::url
