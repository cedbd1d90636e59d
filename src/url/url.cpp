// The URL serializer, and the getters that read a serialised record.
#include "url/url.h"

#include <charconv>

#include "url/parser.h"
#include "url/record.h"

namespace kestu::url {

// Builds the serialisation of a record in one allocation and notes where each
// component sits in it.
class Serializer {
 public:
  static Url build(const detail::Record& r) {
    char port_text[8];
    size_t port_length = 0;
    if (r.port) {
      port_length =
          static_cast<size_t>(std::to_chars(port_text, port_text + 8, *r.port).ptr - port_text);
    }
    const bool credentials = !r.username.empty() || !r.password.empty();
    // A list path beginning with an empty segment would read as a host when
    // there is none: "/." keeps "web+demo:/.//not-a-host/" from re-parsing wrongly.
    const bool path_guard =
        !r.has_host && !r.opaque_path && r.path.size() >= 2 && r.path[0] == '/' && r.path[1] == '/';

    Url url;
    std::string& out = url.href_;
    out.reserve(r.scheme.size() + 1 + (r.has_host ? 2 : 0) + r.username.size() + r.password.size() +
                2 + r.host.size() + 1 + port_length + (path_guard ? 2 : 0) + r.path.size() + 1 +
                r.query.size() + 1 + r.fragment.size());
    out.append(r.scheme);
    url.scheme_end_ = pos(out);
    out.push_back(':');
    if (r.has_host) {
      out.append("//");
      url.username_start_ = pos(out);
      out.append(r.username);
      url.username_end_ = url.password_start_ = url.password_end_ = pos(out);
      if (!r.password.empty()) {
        out.push_back(':');
        url.password_start_ = pos(out);
        out.append(r.password);
        url.password_end_ = pos(out);
      }
      if (credentials) out.push_back('@');
      url.host_start_ = pos(out);
      out.append(r.host);
      url.host_end_ = pos(out);
      if (r.port) {
        out.push_back(':');
        out.append(port_text, port_length);
      }
    } else {
      url.username_start_ = url.username_end_ = url.password_start_ = url.password_end_ =
          url.host_start_ = url.host_end_ = pos(out);
    }
    if (path_guard) out.append("/.");
    url.path_start_ = pos(out);
    out.append(r.path);
    if (r.has_query) {
      url.query_start_ = pos(out);
      out.push_back('?');
      out.append(r.query);
    }
    if (r.has_fragment) {
      url.fragment_start_ = pos(out);
      out.push_back('#');
      out.append(r.fragment);
    }
    url.port_ = r.port;
    url.has_host_ = r.has_host;
    url.opaque_path_ = r.opaque_path;
    url.special_ = r.special();
    return url;
  }

 private:
  static uint32_t pos(const std::string& s) { return static_cast<uint32_t>(s.size()); }
};

namespace {

// Working space reused by every parse on a thread, so that a parse allocates
// little more than the result's one string.
struct Scratch {
  detail::Record record;
  std::string input;
  std::string buffer;
};

}  // namespace

Result<Url> parse(std::string_view input, const Url* base) {
  // Offsets are 32-bit; nothing near 4 GiB is a URL the host would see.
  if (input.size() > (size_t{1} << 30)) return fail("invalid URL: input too long");
  thread_local Scratch scratch;
  if (detail::Fault fault =
          detail::run_basic_parser(input, base, scratch.record, scratch.input, scratch.buffer)) {
    return fail(std::string("invalid URL: ") + fault);
  }
  const detail::Record& r = scratch.record;
  const size_t estimated = r.scheme.size() + r.username.size() + r.password.size() + r.host.size() +
                           r.path.size() + r.query.size() + r.fragment.size() + 16;
  if (estimated > UINT32_MAX / 2) return fail("invalid URL: input too long");
  return Serializer::build(r);
}

bool is_special_scheme(std::string_view scheme) {
  return detail::scheme_kind(scheme) != detail::SchemeKind::kNotSpecial;
}

std::optional<uint16_t> default_port(std::string_view scheme) {
  switch (detail::scheme_kind(scheme)) {
    case detail::SchemeKind::kFtp:
      return 21;
    case detail::SchemeKind::kHttp:
    case detail::SchemeKind::kWs:
      return 80;
    case detail::SchemeKind::kHttps:
    case detail::SchemeKind::kWss:
      return 443;
    case detail::SchemeKind::kFile:
    case detail::SchemeKind::kNotSpecial:
      break;
  }
  return std::nullopt;
}

uint32_t Url::path_end() const {
  if (query_start_ != kNone) return query_start_;
  if (fragment_start_ != kNone) return fragment_start_;
  return static_cast<uint32_t>(href_.size());
}

std::string_view Url::host() const {
  if (!has_host_) return {};
  return view(host_start_, path_start_);
}

std::string Url::port() const {
  return port_ ? std::to_string(*port_) : std::string();
}

std::optional<std::string_view> Url::query() const {
  if (query_start_ == kNone) return std::nullopt;
  const uint32_t end =
      fragment_start_ != kNone ? fragment_start_ : static_cast<uint32_t>(href_.size());
  return view(query_start_ + 1, end);
}

std::optional<std::string_view> Url::fragment() const {
  if (fragment_start_ == kNone) return std::nullopt;
  return view(fragment_start_ + 1, static_cast<uint32_t>(href_.size()));
}

std::string_view Url::search() const {
  auto q = query();
  if (!q || q->empty()) return {};
  return view(query_start_, query_start_ + 1 + static_cast<uint32_t>(q->size()));
}

std::string_view Url::hash() const {
  auto f = fragment();
  if (!f || f->empty()) return {};
  return view(fragment_start_, static_cast<uint32_t>(href_.size()));
}

std::string Url::origin() const {
  const auto kind = detail::scheme_kind(scheme());
  if (scheme() == "blob") {
    // A blob URL's origin is that of the URL in its path, for http(s) only.
    auto inner = parse(pathname());
    if (inner.ok() && (inner->scheme() == "http" || inner->scheme() == "https"))
      return inner->origin();
    return "null";
  }
  if (kind == detail::SchemeKind::kNotSpecial || kind == detail::SchemeKind::kFile) return "null";
  // A tuple origin: scheme "://" host, and ":" port when it is not the default.
  std::string out(protocol());
  out.append("//");
  out.append(host());
  return out;
}

}  // namespace kestu::url
