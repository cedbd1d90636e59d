/*
 * Assembles the shell's start-up record from build-time constants, with one small helper for each
 * larger part of the configuration. app_context calls these helpers, then parses the values that
 * could be malformed: the development address, the version and the access data. The first one that
 * fails ends the work with an error text that names it. The asset provider is moved in along the
 * way, so a later failure destroys it together with the half-built context.
 */
#include "context/app_context.h"

#include <utility>

#include "context/access_control.h"
#include "context/content_policy.h"
#include "context/default_icon.h"
#include "kestu/deployment.h"
#include "shell/bridge/bridge_scripts.h"
#include "url/url.h"

namespace kestu::context {
namespace {

shell::Identity identity() {
  return {kProductName, kProductName, kVersion, kIdentifier};
}

shell::WindowConfig main_window_config() {
  shell::WindowConfig window;  // every setting not named here keeps the shell's default
  window.label = "main";
  window.title = kProductName;
  window.url = "index.html";
  window.width = 1280;
  window.height = 800;
  window.min_width = 380;
  window.min_height = 560;
  // The page draws its own title bar; resizing at the edges stays possible.
  window.decorations = false;
  return window;
}

shell::SecurityConfig security() {
  shell::SecurityConfig security;
  security.csp = content_security_policy();
  security.dev_csp = std::nullopt;
  security.csp_modification = true;
  security.freeze_prototype = false;
  security.asset_protocol = false;
  security.pattern = shell::BridgePattern::Brownfield;
  return security;
}

std::map<std::string, shell::Json> plugin_settings() {
  std::map<std::string, shell::Json> plugins;
  // nlohmann reads a braced list of pairs that start with a string as an object and other lists as
  // arrays. This is therefore {"desktop":{"schemes":["kestuapp"]}}, with the scheme in a list
  // although there is only one.
  plugins["deep-link"] = {{"desktop", {{"schemes", {kDeepLinkScheme}}}}};
  plugins["updater"] = {{"endpoints", {update_endpoint()}},
                        {"pubkey", deployment::kUpdatePublicKey}};
  return plugins;
}

}  // namespace

std::string update_endpoint() {
  // The names in double braces stay in the text as they are; nothing here fills them in.
  return std::string("https://") + deployment::kApiHost + "/v1/atualizacoes/" +
         deployment::kUpdateShellSegment + "/desktop/{{target}}/{{arch}}/{{current_version}}";
}

Result<shell::Context> app_context(std::unique_ptr<shell::AssetProvider> assets) {
  shell::Context context;
  shell::Config& config = context.config;
  config.identity = identity();
  config.windows = {main_window_config()};
  config.security = security();
  config.global_bridge = true;

  auto dev_url = url::parse(kDevUrl);
  if (!dev_url) return fail("development address: " + dev_url.error());
  // Keeps the address as the parser writes it out, not the constant's own spelling.
  config.build.dev_url = dev_url->href();
  config.build.frontend_dist = "../../web/dist";

  config.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                         "icons/icon.icns", "icons/icon.ico"};
  config.plugins = plugin_settings();

  context.assets = std::move(assets);
  // An icon that cannot be made is no failure here, unlike the parsed values around it.
  context.default_window_icon = load_default_icon();

  auto version = shell::SemVer::parse(kVersion);
  if (!version) return fail(std::string("package version: ") + version.error());
  context.package.name = kProductName;
  context.package.version = std::move(version).value();
  context.package.authors = "";
  context.package.description = "Kestu para Windows, macOS e Linux";
  context.package.package_name = "kestu-desk";

  auto access = access_control();
  if (!access) return fail("access table: " + access.error());
  // Both halves are moved out of the one result, so access must not be read after this.
  context.access = std::move(access->table);
  context.access_manifests = std::move(access->manifests);

  // Core first, then autostart, deepLink, notification, opener, process, updater.
  context.bridge_scripts = shell::default_bridge_scripts();
  return context;
}

}  // namespace kestu::context
