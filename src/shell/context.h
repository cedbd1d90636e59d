// The application record the shell runs from: everything fixed when the
// program was built. Made once before the shell starts, read only afterwards.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/acl/access.h"
#include "shell/json.h"
#include "shell/scheme/asset_provider.h"
#include "shell/semver.h"
#include "shell/window.h"

namespace kestu::shell {

struct Identity {
  std::string product_name;
  std::string main_binary_name;
  std::string version;
  std::string identifier;  // reverse-domain; single-instance names derive from it
};

// How the page talks to the host: directly (brownfield) or through an isolation frame.
enum class BridgePattern { Brownfield, Isolation };

struct SecurityConfig {
  std::string csp;                     // policy of the HTML pages served from the assets
  std::optional<std::string> dev_csp;  // none: no second policy for development
  bool csp_modification = true;        // hashes and nonces may be added to every directive
  bool freeze_prototype = false;
  bool asset_protocol = false;  // pages cannot load machine files by path
  BridgePattern pattern = BridgePattern::Brownfield;
};

struct BuildConfig {
  std::string frontend_dist;  // web client's build output, relative to the host project
  std::string dev_url;        // development server, opened instead of the assets in dev builds
};

struct Config {
  Identity identity;
  std::vector<WindowConfig> windows;
  SecurityConfig security;
  bool global_bridge = true;  // every page gets the global bridge object
  BuildConfig build;
  std::vector<std::string> bundle_icons;  // packaging icon files, in order
  std::map<std::string, Json> plugins;    // facility name -> its settings
};

struct PackageInfo {
  std::string name;
  SemVer version;
  std::string authors;
  std::string description;
  std::string package_name;
};

// RGBA, 4 bytes a pixel, rows top to bottom.
struct IconImage {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// One script put into every page's top frame at document start, before the page's own.
struct BridgeScript {
  std::string name;    // "core", "autostart", "deepLink", ...
  std::string source;  // the core script holds the placeholders below
};

// Placeholders of the core bridge script that the shell fills at start.
inline constexpr const char* kInvokeKeyPlaceholder = "__KESTU_INVOKE_KEY__";
inline constexpr const char* kOsNamePlaceholder = "__KESTU_OS_NAME__";

struct Context {
  Config config;
  std::unique_ptr<AssetProvider> assets;
  std::optional<IconImage> default_window_icon;
  PackageInfo package;
  std::vector<BridgeScript> bridge_scripts;  // in page order, the core script first
  // What the page may call; the bridge's gate reads nothing else. The
  // manifests it was resolved from ride along; no check reads them.
  AccessTable access;
  AccessManifests access_manifests;
};

}  // namespace kestu::shell
