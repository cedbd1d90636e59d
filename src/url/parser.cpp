// The basic URL parser (without state override: every parse builds a new URL).
// States carry the names the URL Standard gives them; see
// https://url.spec.whatwg.org/#concept-basic-url-parser
#include "url/parser.h"

#include <iterator>
#include <string>
#include <string_view>

#include "url/host.h"
#include "url/input.h"
#include "url/percent_encode.h"
#include "url/record.h"

namespace kestu::url::detail {
namespace {

enum class State : uint8_t {
  kSchemeStart,
  kScheme,
  kNoScheme,
  kSpecialRelativeOrAuthority,
  kPathOrAuthority,
  kRelative,
  kRelativeSlash,
  kSpecialAuthoritySlashes,
  kSpecialAuthorityIgnoreSlashes,
  kAuthority,
  kHost,
  kPort,
  kFile,
  kFileSlash,
  kFileHost,
  kPathStart,
  kPath,
  kOpaquePath,
  kQuery,
  kFragment,
};

constexpr int kEof = -1;

bool is_ascii_alpha(int c) {
  return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}
bool is_ascii_digit(int c) {
  return c >= '0' && c <= '9';
}
bool is_ascii_alphanumeric(int c) {
  return is_ascii_alpha(c) || is_ascii_digit(c);
}
char ascii_lower(int c) {
  return static_cast<char>(c >= 'A' && c <= 'Z' ? c | 0x20 : c);
}

bool iequals(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(static_cast<unsigned char>(a[i])) != lower[i]) return false;
  }
  return true;
}

// "." or "%2e", ASCII case-insensitive.
bool is_single_dot_segment(std::string_view s) {
  return s == "." || iequals(s, "%2e");
}

// "..", ".%2e", "%2e." or "%2e%2e", ASCII case-insensitive.
bool is_double_dot_segment(std::string_view s) {
  return s == ".." || iequals(s, ".%2e") || iequals(s, "%2e.") || iequals(s, "%2e%2e");
}

// Two code points: an ASCII alpha, then ':' or '|' ("normalized": ':' only).
bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(s[0])) &&
         (s[1] == ':' || s[1] == '|');
}
bool is_normalized_windows_drive_letter(std::string_view s) {
  return is_windows_drive_letter(s) && s[1] == ':';
}

// A Windows drive letter followed by the end or by '/', '\', '?' or '#'.
bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  const char third = s[2];
  return third == '/' || third == '\\' || third == '?' || third == '#';
}

// The first segment of a list path kept in its serialised form.
std::string_view first_segment(std::string_view path) {
  if (path.empty()) return {};
  path.remove_prefix(1);
  return path.substr(0, path.find('/'));
}

// Shorten a URL's path. A file path that is only a normalized drive letter
// (the list « "C:" », kept as "/C:") stays.
void shorten_path(Record& url) {
  if (url.kind == SchemeKind::kFile && url.path.size() == 3 &&
      is_normalized_windows_drive_letter(std::string_view(url.path).substr(1)))
    return;
  const size_t last = url.path.rfind('/');
  if (last != std::string::npos) url.path.resize(last);
}

class Parser {
 public:
  Parser(std::string_view input, const Url* base, Record& url, std::string& buffer)
      : input_(input), base_(base), url_(url), buffer_(buffer) {}

  Fault run();
  Fault step();  // runs the handler of the current state once

 private:
  int c() const { return pointer_ < size() ? static_cast<unsigned char>(input_[pointer_]) : kEof; }
  ptrdiff_t size() const { return static_cast<ptrdiff_t>(input_.size()); }
  // The substring after the code point the pointer points to.
  std::string_view remaining() const {
    const ptrdiff_t from = pointer_ + 1;
    return from >= size() ? std::string_view() : input_.substr(static_cast<size_t>(from));
  }
  std::string_view from_pointer() const {
    return pointer_ >= size() ? std::string_view() : input_.substr(static_cast<size_t>(pointer_));
  }
  bool special() const { return url_.special(); }

  // Runs of ordinary code points are handled in one step. The code point at
  // the pointer belongs to the run; run_end gives the index of the next one
  // after it that `stops` (or the end), so the pointer always moves forward.
  template <class Stop>
  size_t run_end(Stop stops) const {
    size_t i = static_cast<size_t>(pointer_) + 1;
    while (i < input_.size() && !stops(input_[i])) ++i;
    return i;
  }
  std::string_view run_to(size_t end) const {
    return input_.substr(static_cast<size_t>(pointer_), end - static_cast<size_t>(pointer_));
  }
  // Appends the run up to `end` to `out` and leaves the pointer on its last code point.
  void take_run(std::string& out, size_t end) {
    out.append(run_to(end));
    pointer_ = static_cast<ptrdiff_t>(end) - 1;
  }
  // '/' always ends a segment; '\' too when the scheme is special.
  bool is_slash(int ch) const { return ch == '/' || (special() && ch == '\\'); }

  void copy_base_authority();
  void copy_base_path_and_query();

  Fault scheme_start_state();
  Fault scheme_state();
  Fault no_scheme_state();
  Fault special_relative_or_authority_state();
  Fault path_or_authority_state();
  Fault relative_state();
  Fault relative_slash_state();
  Fault special_authority_slashes_state();
  Fault special_authority_ignore_slashes_state();
  Fault authority_state();
  Fault host_state();
  Fault port_state();
  Fault file_state();
  Fault file_slash_state();
  Fault file_host_state();
  Fault path_start_state();
  Fault path_state();
  Fault opaque_path_state();
  Fault query_state();
  Fault fragment_state();

  std::string_view input_;
  const Url* base_;
  Record& url_;
  std::string& buffer_;
  State state_ = State::kSchemeStart;
  ptrdiff_t pointer_ = 0;
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  bool password_token_seen_ = false;
  uint32_t port_value_ = 0;
};

Fault Parser::step() {
  // A switch rather than a table of member pointers: GCC's bounds sanitizer
  // misreads indexing into such a table.
  switch (state_) {
    case State::kSchemeStart:
      return scheme_start_state();
    case State::kScheme:
      return scheme_state();
    case State::kNoScheme:
      return no_scheme_state();
    case State::kSpecialRelativeOrAuthority:
      return special_relative_or_authority_state();
    case State::kPathOrAuthority:
      return path_or_authority_state();
    case State::kRelative:
      return relative_state();
    case State::kRelativeSlash:
      return relative_slash_state();
    case State::kSpecialAuthoritySlashes:
      return special_authority_slashes_state();
    case State::kSpecialAuthorityIgnoreSlashes:
      return special_authority_ignore_slashes_state();
    case State::kAuthority:
      return authority_state();
    case State::kHost:
      return host_state();
    case State::kPort:
      return port_state();
    case State::kFile:
      return file_state();
    case State::kFileSlash:
      return file_slash_state();
    case State::kFileHost:
      return file_host_state();
    case State::kPathStart:
      return path_start_state();
    case State::kPath:
      return path_state();
    case State::kOpaquePath:
      return opaque_path_state();
    case State::kQuery:
      return query_state();
    case State::kFragment:
      return fragment_state();
  }
  return nullptr;
}

Fault Parser::run() {
  for (;;) {
    if (Fault fault = step()) return fault;
    if (pointer_ >= size()) return nullptr;
    ++pointer_;
  }
}

void Parser::copy_base_authority() {
  url_.username.assign(base_->username());
  url_.password.assign(base_->password());
  url_.has_host = base_->has_host();
  url_.host.assign(base_->hostname());
  url_.port = base_->port_number();
}

void Parser::copy_base_path_and_query() {
  url_.path.assign(base_->pathname());
  auto query = base_->query();
  url_.has_query = query.has_value();
  url_.query.assign(query.value_or(std::string_view()));
}

Fault Parser::scheme_start_state() {
  if (is_ascii_alpha(c())) {
    buffer_.push_back(ascii_lower(c()));
    state_ = State::kScheme;
  } else {
    state_ = State::kNoScheme;
    --pointer_;
  }
  return nullptr;
}

Fault Parser::scheme_state() {
  const int ch = c();
  if (is_ascii_alphanumeric(ch) || ch == '+' || ch == '-' || ch == '.') {
    buffer_.push_back(ascii_lower(ch));
    return nullptr;
  }
  if (ch == ':') {
    url_.scheme = buffer_;
    url_.kind = scheme_kind(url_.scheme);
    buffer_.clear();
    if (url_.kind == SchemeKind::kFile) {
      state_ = State::kFile;
    } else if (special() && base_ != nullptr && base_->scheme() == url_.scheme) {
      state_ = State::kSpecialRelativeOrAuthority;
    } else if (special()) {
      state_ = State::kSpecialAuthoritySlashes;
    } else if (remaining().starts_with('/')) {
      state_ = State::kPathOrAuthority;
      ++pointer_;
    } else {
      url_.opaque_path = true;
      url_.path.clear();
      state_ = State::kOpaquePath;
    }
    return nullptr;
  }
  // Not a scheme after all: start over from the first code point.
  buffer_.clear();
  state_ = State::kNoScheme;
  pointer_ = -1;
  return nullptr;
}

Fault Parser::no_scheme_state() {
  const int ch = c();
  if (base_ == nullptr || (base_->has_opaque_path() && ch != '#'))
    return "missing-scheme-non-relative-URL";
  url_.scheme.assign(base_->scheme());
  url_.kind = scheme_kind(url_.scheme);
  if (base_->has_opaque_path()) {
    // Only a fragment can be added to a URL with an opaque path.
    url_.opaque_path = true;
    copy_base_path_and_query();
    url_.has_fragment = true;
    url_.fragment.clear();
    state_ = State::kFragment;
  } else if (url_.kind != SchemeKind::kFile) {
    state_ = State::kRelative;
    --pointer_;
  } else {
    state_ = State::kFile;
    --pointer_;
  }
  return nullptr;
}

Fault Parser::special_relative_or_authority_state() {
  if (c() == '/' && remaining().starts_with('/')) {
    state_ = State::kSpecialAuthorityIgnoreSlashes;
    ++pointer_;
  } else {
    state_ = State::kRelative;
    --pointer_;
  }
  return nullptr;
}

Fault Parser::path_or_authority_state() {
  if (c() == '/') {
    state_ = State::kAuthority;
  } else {
    state_ = State::kPath;
    --pointer_;
  }
  return nullptr;
}

Fault Parser::relative_state() {
  // url's scheme is already base's scheme (no scheme state or scheme state).
  const int ch = c();
  if (is_slash(ch)) {
    state_ = State::kRelativeSlash;
    return nullptr;
  }
  copy_base_authority();
  copy_base_path_and_query();
  if (ch == '?') {
    url_.has_query = true;
    url_.query.clear();
    state_ = State::kQuery;
  } else if (ch == '#') {
    url_.has_fragment = true;
    state_ = State::kFragment;
  } else if (ch != kEof) {
    url_.has_query = false;
    url_.query.clear();
    shorten_path(url_);
    state_ = State::kPath;
    --pointer_;
  }
  return nullptr;
}

Fault Parser::relative_slash_state() {
  const int ch = c();
  if (special() && (ch == '/' || ch == '\\')) {
    state_ = State::kSpecialAuthorityIgnoreSlashes;
  } else if (ch == '/') {
    state_ = State::kAuthority;
  } else {
    copy_base_authority();
    state_ = State::kPath;
    --pointer_;
  }
  return nullptr;
}

Fault Parser::special_authority_slashes_state() {
  if (c() == '/' && remaining().starts_with('/')) {
    state_ = State::kSpecialAuthorityIgnoreSlashes;
    ++pointer_;
  } else {
    state_ = State::kSpecialAuthorityIgnoreSlashes;
    --pointer_;
  }
  return nullptr;
}

Fault Parser::special_authority_ignore_slashes_state() {
  if (c() != '/' && c() != '\\') {
    state_ = State::kAuthority;
    --pointer_;
  }
  return nullptr;
}

Fault Parser::authority_state() {
  const int ch = c();
  if (ch == '@') {
    // The last '@' separates credentials from the host; earlier ones are data.
    std::string& first = password_token_seen_ ? url_.password : url_.username;
    if (at_sign_seen_) first.append("%40");
    at_sign_seen_ = true;
    for (char cp : buffer_) {
      if (cp == ':' && !password_token_seen_) {
        password_token_seen_ = true;
        continue;
      }
      std::string& target = password_token_seen_ ? url_.password : url_.username;
      append_percent_encoded(target, static_cast<unsigned char>(cp), EncodeSet::kUserinfo);
    }
    buffer_.clear();
  } else if (ch == kEof || ch == '/' || ch == '?' || ch == '#' || (special() && ch == '\\')) {
    if (at_sign_seen_ && buffer_.empty()) return "host-missing";
    pointer_ -= static_cast<ptrdiff_t>(buffer_.size()) + 1;
    buffer_.clear();
    state_ = State::kHost;
  } else {
    const size_t end = run_end([this](char x) {
      return x == '@' || x == '/' || x == '?' || x == '#' || (special() && x == '\\');
    });
    take_run(buffer_, end);
  }
  return nullptr;
}

// The host state (the hostname state is the same without a state override).
Fault Parser::host_state() {
  const int ch = c();
  if (ch == ':' && !inside_brackets_) {
    if (buffer_.empty()) return "host-missing";
    url_.host.clear();
    if (Fault f = parse_host(buffer_, !special(), url_.host)) return f;
    url_.has_host = true;
    buffer_.clear();
    state_ = State::kPort;
  } else if (ch == kEof || ch == '/' || ch == '?' || ch == '#' || (special() && ch == '\\')) {
    --pointer_;
    if (special() && buffer_.empty()) return "host-missing";
    url_.host.clear();
    if (!buffer_.empty()) {
      if (Fault f = parse_host(buffer_, !special(), url_.host)) return f;
    }
    url_.has_host = true;
    buffer_.clear();
    state_ = State::kPathStart;
  } else if (ch == '[' || ch == ']') {
    inside_brackets_ = ch == '[';
    buffer_.push_back(static_cast<char>(ch));
  } else {
    const size_t end = run_end([this](char x) {
      return (x == ':' && !inside_brackets_) || x == '[' || x == ']' || x == '/' || x == '?' ||
             x == '#' || (special() && x == '\\');
    });
    take_run(buffer_, end);
  }
  return nullptr;
}

Fault Parser::port_state() {
  const int ch = c();
  if (is_ascii_digit(ch)) {
    // buffer_ only records that a digit was seen; the value is kept as it grows.
    if (buffer_.empty()) buffer_.push_back('0');
    port_value_ = port_value_ * 10 + static_cast<uint32_t>(ch - '0');
    if (port_value_ > 65535) return "port-out-of-range";
  } else if (ch == kEof || ch == '/' || ch == '?' || ch == '#' || (special() && ch == '\\')) {
    if (!buffer_.empty()) {
      const auto port = static_cast<uint16_t>(port_value_);
      if (default_port(url_.scheme) != port) url_.port = port;
      buffer_.clear();
    }
    state_ = State::kPathStart;
    --pointer_;
  } else {
    return "port-invalid";
  }
  return nullptr;
}

Fault Parser::file_state() {
  url_.scheme = "file";
  url_.kind = SchemeKind::kFile;
  url_.has_host = true;
  url_.host.clear();
  const int ch = c();
  if (ch == '/' || ch == '\\') {
    state_ = State::kFileSlash;
  } else if (base_ != nullptr && base_->scheme() == "file") {
    url_.has_host = base_->has_host();
    url_.host.assign(base_->hostname());
    copy_base_path_and_query();
    if (ch == '?') {
      url_.has_query = true;
      url_.query.clear();
      state_ = State::kQuery;
    } else if (ch == '#') {
      url_.has_fragment = true;
      state_ = State::kFragment;
    } else if (ch != kEof) {
      url_.has_query = false;
      url_.query.clear();
      // A relative reference starting with a drive letter replaces the whole path.
      if (!starts_with_windows_drive_letter(from_pointer())) {
        shorten_path(url_);
      } else {
        url_.path.clear();
      }
      state_ = State::kPath;
      --pointer_;
    }
  } else {
    state_ = State::kPath;
    --pointer_;
  }
  return nullptr;
}

Fault Parser::file_slash_state() {
  const int ch = c();
  if (ch == '/' || ch == '\\') {
    state_ = State::kFileHost;
    return nullptr;
  }
  if (base_ != nullptr && base_->scheme() == "file") {
    url_.has_host = base_->has_host();
    url_.host.assign(base_->hostname());
    // Keep the base's drive letter for a path that does not bring its own.
    const std::string_view base_first = first_segment(base_->pathname());
    if (!starts_with_windows_drive_letter(from_pointer()) &&
        is_normalized_windows_drive_letter(base_first)) {
      url_.path.push_back('/');
      url_.path.append(base_first);
    }
  }
  state_ = State::kPath;
  --pointer_;
  return nullptr;
}

Fault Parser::file_host_state() {
  const int ch = c();
  if (ch == kEof || ch == '/' || ch == '\\' || ch == '?' || ch == '#') {
    --pointer_;
    if (is_windows_drive_letter(buffer_)) {
      // "file://C|/": the drive letter is the path's first segment, not a host.
      // buffer_ is kept for the path state.
      state_ = State::kPath;
    } else if (buffer_.empty()) {
      url_.has_host = true;
      url_.host.clear();
      state_ = State::kPathStart;
    } else {
      url_.host.clear();
      if (Fault f = parse_host(buffer_, false, url_.host)) return f;
      if (url_.host == "localhost") url_.host.clear();
      url_.has_host = true;
      buffer_.clear();
      state_ = State::kPathStart;
    }
  } else {
    buffer_.push_back(static_cast<char>(ch));
  }
  return nullptr;
}

Fault Parser::path_start_state() {
  const int ch = c();
  if (special()) {
    state_ = State::kPath;
    if (ch != '/' && ch != '\\') --pointer_;
  } else if (ch == '?') {
    url_.has_query = true;
    state_ = State::kQuery;
  } else if (ch == '#') {
    url_.has_fragment = true;
    state_ = State::kFragment;
  } else if (ch != kEof) {
    state_ = State::kPath;
    if (ch != '/') --pointer_;
  }
  return nullptr;
}

Fault Parser::path_state() {
  const int ch = c();
  if (ch == kEof || is_slash(ch) || ch == '?' || ch == '#') {
    const bool slash = is_slash(ch);
    if (is_double_dot_segment(buffer_)) {
      shorten_path(url_);
      if (!slash) url_.path.push_back('/');
    } else if (is_single_dot_segment(buffer_)) {
      if (!slash) url_.path.push_back('/');
    } else {
      // Windows drive letter quirk: "C|" as the first segment of a file path becomes "C:".
      if (url_.kind == SchemeKind::kFile && url_.path.empty() && is_windows_drive_letter(buffer_))
        buffer_[1] = ':';
      url_.path.push_back('/');
      url_.path.append(buffer_);
    }
    buffer_.clear();
    if (ch == '?') {
      url_.has_query = true;
      state_ = State::kQuery;
    } else if (ch == '#') {
      url_.has_fragment = true;
      state_ = State::kFragment;
    }
  } else {
    const size_t end = run_end([this](char x) { return is_slash(x) || x == '?' || x == '#'; });
    append_percent_encoded(buffer_, run_to(end), EncodeSet::kPath);
    pointer_ = static_cast<ptrdiff_t>(end) - 1;
  }
  return nullptr;
}

Fault Parser::opaque_path_state() {
  const int ch = c();
  if (ch == '?') {
    url_.has_query = true;
    state_ = State::kQuery;
  } else if (ch == '#') {
    url_.has_fragment = true;
    state_ = State::kFragment;
  } else if (ch == ' ') {
    // A space right before the query or fragment is encoded, so that the path
    // never ends in a bare space (which re-parsing would strip).
    const std::string_view rest = remaining();
    if (rest.starts_with('?') || rest.starts_with('#')) {
      url_.path.append("%20");
    } else {
      url_.path.push_back(' ');
    }
  } else if (ch != kEof) {
    const size_t end = run_end([](char x) { return x == '?' || x == '#' || x == ' '; });
    append_percent_encoded(url_.path, run_to(end), EncodeSet::kC0Control);
    pointer_ = static_cast<ptrdiff_t>(end) - 1;
  }
  return nullptr;
}

Fault Parser::query_state() {
  // The output encoding is UTF-8, so the query is percent-encoded byte by byte
  // as it is read rather than collected first.
  const int ch = c();
  if (ch == '#') {
    url_.has_fragment = true;
    state_ = State::kFragment;
  } else if (ch != kEof) {
    const size_t end = run_end([](char x) { return x == '#'; });
    append_percent_encoded(url_.query, run_to(end),
                           special() ? EncodeSet::kSpecialQuery : EncodeSet::kQuery);
    pointer_ = static_cast<ptrdiff_t>(end) - 1;
  }
  return nullptr;
}

Fault Parser::fragment_state() {
  const int ch = c();
  if (ch != kEof) {
    append_percent_encoded(url_.fragment, run_to(input_.size()), EncodeSet::kFragment);
    pointer_ = size() - 1;
  }
  return nullptr;
}

}  // namespace

SchemeKind scheme_kind(std::string_view scheme) {
  switch (scheme.size()) {
    case 2:
      if (scheme == "ws") return SchemeKind::kWs;
      break;
    case 3:
      if (scheme == "ftp") return SchemeKind::kFtp;
      if (scheme == "wss") return SchemeKind::kWss;
      break;
    case 4:
      if (scheme == "http") return SchemeKind::kHttp;
      if (scheme == "file") return SchemeKind::kFile;
      break;
    case 5:
      if (scheme == "https") return SchemeKind::kHttps;
      break;
  }
  return SchemeKind::kNotSpecial;
}

Fault run_basic_parser(std::string_view raw, const Url* base, Record& url, std::string& scratch,
                       std::string& buffer) {
  url.clear();
  buffer.clear();
  const std::string_view input = prepare_input(raw, scratch);
  return Parser(input, base, url, buffer).run();
}

}  // namespace kestu::url::detail
