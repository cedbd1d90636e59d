/*
 * Puts fresh nonces into a page's body and writes the matching content-security policy.
 * fill_nonce_placeholders has to run first: the values it placed come back as PageNonces, which
 * compose_policy turns into sources beside the hashes. compose_policy reads the configured text
 * into directives, extends script-src and style-src, and writes all of them out again, so spacing
 * is normalised even when nothing was added. Nothing is kept between calls.
 */
#include "shell/scheme/policy_header.h"

#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <cctype>

namespace kestu::shell {
namespace {

struct Directive {
  std::string name;  // as written
  std::vector<std::string> sources;
};

bool is_csp_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

std::string lower(std::string_view text) {
  std::string out(text);
  // std::tolower is undefined for negative values, which a plain char above 127 can be, hence
  // unsigned char.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::vector<std::string> split_tokens(std::string_view text) {
  std::vector<std::string> tokens;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_csp_space(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !is_csp_space(text[i])) ++i;
    if (i > start) tokens.emplace_back(text.substr(start, i - start));
  }
  return tokens;
}

std::vector<Directive> parse_policy(std::string_view policy) {
  std::vector<Directive> directives;
  std::size_t start = 0;
  while (start <= policy.size()) {
    const std::size_t end = policy.find(';', start);
    const std::size_t stop = end == std::string_view::npos ? policy.size() : end;
    auto tokens = split_tokens(policy.substr(start, stop - start));
    // An empty piece, as in "a;;b" or after a closing ";", has no tokens and makes no directive.
    if (!tokens.empty()) {
      Directive directive{std::move(tokens.front()), {}};
      directive.sources.assign(std::make_move_iterator(tokens.begin() + 1),
                               std::make_move_iterator(tokens.end()));
      directives.push_back(std::move(directive));
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return directives;
}

// The first directive of that name counts; later duplicates are ignored by
// the web view, so they are left alone here too.
Directive* find_directive(std::vector<Directive>& directives, std::string_view name) {
  for (auto& directive : directives) {
    // Only the directive's side is lowered, so name must come in lower case. The pointer is good
    // until the vector next grows.
    if (lower(directive.name) == name) return &directive;
  }
  return nullptr;
}

bool has_source_keyword(const Directive& directive, std::string_view keyword) {
  return std::any_of(directive.sources.begin(), directive.sources.end(),
                     [&](const std::string& source) { return lower(source) == keyword; });
}

// With "default-src 'none'" and one script hash H, script-src starts as a copy holding 'none',
// loses it, gains 'self' and then H: "default-src 'none'; script-src 'self' H".
void add_sources(std::vector<Directive>& directives, std::string_view name,
                 const std::vector<std::string>& additions) {
  if (additions.empty()) return;
  Directive* directive = find_directive(directives, name);
  if (directive == nullptr) {
    const Directive* fallback = find_directive(directives, "default-src");
    if (fallback == nullptr) return;
    // The sources are copied before the vector grows; growing may move the elements, so directive
    // is taken anew from back().
    directives.push_back(Directive{std::string(name), fallback->sources});
    directive = &directives.back();
  }
  auto& sources = directive->sources;
  std::erase_if(sources, [](const std::string& source) { return lower(source) == "'none'"; });
  if (!has_source_keyword(*directive, "'self'")) sources.insert(sources.begin(), "'self'");
  for (const auto& addition : additions) {
    // Compared exactly, unlike the keywords: base64 tells upper from lower case.
    if (std::find(sources.begin(), sources.end(), addition) == sources.end()) {
      sources.push_back(addition);
    }
  }
}

std::string write_policy(const std::vector<Directive>& directives) {
  std::string out;
  for (const auto& directive : directives) {
    if (!out.empty()) out.append("; ");
    out.append(directive.name);
    for (const auto& source : directive.sources) {
      out.push_back(' ');
      out.append(source);
    }
  }
  return out;
}

std::string decimal(unsigned __int128 value) {
  std::string digits;
  // Digits come out lowest first and are reversed below; the do loop makes zero give "0", not an
  // empty text.
  do {
    digits.push_back(static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  } while (value != 0);
  std::reverse(digits.begin(), digits.end());
  return digits;
}

std::string nonce_source(std::string_view value) {
  return "'nonce-" + std::string(value) + "'";
}

}  // namespace

Result<std::string> random_nonce() {
  std::array<unsigned char, 16> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    return fail("no secure random numbers for the page's nonce");
  }
  unsigned __int128 value = 0;
  // Sixteen bytes fill the 128 bits exactly, first byte highest; that is at most 39 digits, with
  // leading zeros dropped.
  for (unsigned char byte : bytes) value = (value << 8) | byte;
  return decimal(value);
}

Result<PageNonces> fill_nonce_placeholders(std::vector<std::uint8_t>& body,
                                           const NonceSource& next_nonce) {
  PageNonces nonces;
  // Searched in place: most pages have no placeholder and are not copied.
  const std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
  std::string out;
  std::size_t at = 0;
  while (true) {
    const std::size_t script = text.find(kScriptNoncePlaceholder, at);
    const std::size_t style = text.find(kStyleNoncePlaceholder, at);
    const std::size_t next = std::min(script, style);
    // npos is the largest size, so min picks the nearer placeholder and gives npos only when
    // neither is left.
    if (next == std::string::npos) break;
    const bool is_script = next == script;
    auto value = next_nonce();
    // body is written only after the loop, so a failure here leaves it as it was.
    if (!value.ok()) return std::move(value).take_error();
    out.append(text.substr(at, next - at));
    out.append(*value);
    (is_script ? nonces.script : nonces.style).push_back(std::move(*value));
    at = next + (is_script ? kScriptNoncePlaceholder : kStyleNoncePlaceholder).size();
  }
  if (at == 0) return nonces;  // no placeholder: the body stays untouched
  out.append(text.substr(at));
  // text views body's own bytes, so body may change only after the last piece is copied out.
  body.assign(out.begin(), out.end());
  return nonces;
}

std::string compose_policy(std::string_view policy, const std::vector<PolicyHash>& hashes,
                           const PageNonces& nonces) {
  std::vector<std::string> script;
  std::vector<std::string> style;
  for (const auto& hash : hashes) {
    (hash.kind == PolicyHash::Script ? script : style).push_back(hash.text);
  }
  for (const auto& value : nonces.script) script.push_back(nonce_source(value));
  for (const auto& value : nonces.style) style.push_back(nonce_source(value));

  // An empty policy stays empty: there is no default-src to build a directive from.
  auto directives = parse_policy(policy);
  add_sources(directives, "script-src", script);
  add_sources(directives, "style-src", style);
  return write_policy(directives);
}

}  // namespace kestu::shell
