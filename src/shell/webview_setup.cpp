/*
 * Prepares a web view from the application's context: its first address, the script text for its
 * pages and the answers to custom-scheme requests. Both script builders fill placeholders through
 * js_string_literal, so a value enters a script as a literal. One build switch brings in the
 * development server, another the serving of assets.
 */
#include "shell/webview_setup.h"

#include "shell/js_escape.h"
#include "shell/origin.h"
#ifdef KESTU_SHELL_HAS_SCHEME
#include "shell/scheme/serve_asset.h"
#endif

namespace kestu::shell {
namespace {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // The search resumes past the inserted text, so a value that itself contains the placeholder is
  // not expanded again.
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

void fill_placeholder(std::string& script, std::string_view placeholder, std::string_view value) {
  std::string literal = js_string_literal(value);
  // Quoted forms go first: a bare pass over 'P' would leave the script's own quotes around the new
  // literal's.
  for (char quote : {'\'', '"'}) {
    std::string quoted = quote + std::string(placeholder) + quote;
    replace_all(script, quoted, literal);
  }
  replace_all(script, placeholder, literal);
}

}  // namespace

std::string start_url(const WindowConfig& window, const Context& context) {
#ifdef KESTU_DEV_BUILD
  if (!context.config.build.dev_url.empty()) return context.config.build.dev_url;
#else
  (void)context;
#endif
  std::string_view page = window.url;
  // Only one slash is dropped, and an empty page gives the bare root address.
  if (!page.empty() && page.front() == '/') page.remove_prefix(1);
  return std::string(kShellScheme) + "://" + kShellHost + "/" + std::string(page);
}

std::string main_world_script(const std::vector<BridgeScript>& scripts,
                              std::string_view os_name) {
  std::string joined;
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    std::string source = scripts[i].source;
    if (scripts[i].name == "core") fill_placeholder(source, kOsNamePlaceholder, os_name);
    joined += source;
    // The line break ends a trailing line comment, and the semicolon keeps a next script starting
    // with "(" from being read as a call.
    joined += "\n;\n";
  }
  return joined;
}

std::string relay_with_key(std::string relay, std::string_view key) {
  fill_placeholder(relay, kInvokeKeyPlaceholder, key);
  return relay;
}

std::vector<std::string> own_origin_patterns(const Context& context) {
  std::vector<std::string> patterns{std::string(kShellScheme) + "://" + kShellHost + "/*"};
#ifdef KESTU_DEV_BUILD
  if (!context.config.build.dev_url.empty()) patterns.push_back(std::string(kDevelopmentOrigin) + "*");
#else
  (void)context;
#endif
  return patterns;
}

SchemeResponse serve_scheme_request(const Context& context, const SchemeRequest& request) {
  SchemeResponse response;
#ifdef KESTU_SHELL_HAS_SCHEME
  if (context.assets) {
    AssetResponse served = serve_asset(*context.assets, context.config.security.csp, request.path);
    response.status = served.status;
    response.content_type = std::move(served.content_type);
    response.headers = std::move(served.headers);
    response.body = std::move(served.body);
    return response;
  }
#else
  (void)context;
  (void)request;
#endif
  // Reached when the context has no assets or the build leaves asset serving out.
  std::string text = "no assets to serve";
  response.status = 500;
  response.content_type = "text/plain";
  response.body.assign(text.begin(), text.end());
  return response;
}

}  // namespace kestu::shell
