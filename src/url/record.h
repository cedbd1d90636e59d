// The URL record while the parser builds it; Url keeps only its serialisation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kestu::url::detail {

enum class SchemeKind : uint8_t { kNotSpecial, kFile, kFtp, kHttp, kHttps, kWs, kWss };

SchemeKind scheme_kind(std::string_view scheme);

struct Record {
  std::string scheme;
  SchemeKind kind = SchemeKind::kNotSpecial;
  std::string username;
  std::string password;
  bool has_host = false;  // false: host is null
  std::string host;       // serialised host
  std::optional<uint16_t> port;
  bool opaque_path = false;
  // A list path is kept as its serialisation: "/" before every segment, so an
  // empty list is "" and the list « "" » is "/". An opaque path is itself.
  std::string path;
  bool has_query = false;
  std::string query;
  bool has_fragment = false;
  std::string fragment;

  bool special() const { return kind != SchemeKind::kNotSpecial; }

  // Empties every component and keeps the buffers' capacity.
  void clear() {
    scheme.clear();
    kind = SchemeKind::kNotSpecial;
    username.clear();
    password.clear();
    has_host = false;
    host.clear();
    port.reset();
    opaque_path = false;
    path.clear();
    has_query = false;
    query.clear();
    has_fragment = false;
    fragment.clear();
  }
};

}  // namespace kestu::url::detail
