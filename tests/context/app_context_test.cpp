/*
 * Builds the program's context and compares it field by field with the values it must ship with:
 * identity, the one window, the content policy, packaging, plugin settings, bridge scripts and
 * icon. Tests get a fresh context from record(), so none depends on another. The policy is checked
 * twice, once as the full text for the real deployment and once with made-up hosts to show where
 * they end up. Expected values are mostly literals, so an intended change to the configuration has
 * to be repeated here.
 */
#include "context/app_context.h"

#include <gtest/gtest.h>

#include "context/content_policy.h"
#include "context/default_icon.h"
#include "kestu/deployment.h"

namespace kestu::context {
namespace {

// Uses EXPECT because a fatal assertion cannot be used in a function that returns a value. The
// context is moved out, so the caller owns it.
shell::Context record() {
  auto context = app_context(nullptr);
  EXPECT_TRUE(context.ok());
  return std::move(context).value();
}

TEST(AppContext, Identity) {
  auto c = record();
  EXPECT_EQ(c.config.identity.product_name, "Kestu");
  EXPECT_EQ(c.config.identity.main_binary_name, "Kestu");
  EXPECT_EQ(c.config.identity.version, "0.2.0");
  EXPECT_EQ(c.config.identity.identifier, "net.kestudesk.desktop");
  EXPECT_EQ(c.package.name, "Kestu");
  EXPECT_EQ(c.package.version, *shell::SemVer::parse("0.2.0"));
  // The parsed parts are checked apart from the text, so the version above must be raised here in
  // each form.
  EXPECT_EQ(c.package.version.major, 0u);
  EXPECT_EQ(c.package.version.minor, 2u);
  EXPECT_TRUE(c.package.version.pre_release.empty());
  EXPECT_EQ(c.package.authors, "");
  EXPECT_EQ(c.package.description, "Kestu para Windows, macOS e Linux");
  EXPECT_EQ(c.package.package_name, "kestu-desk");
}

TEST(AppContext, OneWindowMain) {
  auto c = record();
  // Guards the index on the next line.
  ASSERT_EQ(c.config.windows.size(), 1u);
  const auto& w = c.config.windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.title, "Kestu");
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(w.width, 1280);
  EXPECT_EQ(w.height, 800);
  EXPECT_EQ(w.min_width, 380);
  EXPECT_EQ(w.min_height, 560);
  // No upper limit is an unset value, not zero.
  EXPECT_FALSE(w.max_width.has_value());
  EXPECT_FALSE(w.max_height.has_value());
  EXPECT_FALSE(w.decorations);
  EXPECT_TRUE(w.create && w.visible && w.focus && w.closable);
  EXPECT_TRUE(w.resizable && w.maximizable && w.minimizable && w.shadow && w.drag_drop);
  // One check for flags that must all be off: a single true makes the whole expression true and
  // fails, without telling which one it was.
  EXPECT_FALSE(w.skip_taskbar || w.center || w.maximized || w.fullscreen || w.always_on_top ||
               w.zoom_hotkeys);
}

TEST(AppContext, PolicyTextWithItsNineDirectives) {
  auto c = record();
  // Written out in full, so order, spacing and the missing semicolon at the end count too. Adding
  // a host to the deployment changes this text.
  EXPECT_EQ(c.config.security.csp,
            "default-src 'self'; "
            "connect-src 'self' https://*.giphy.com https://api.kestu.net https://matrix.kestu.net "
            "wss://rtc.kestu.net https://rtc.kestu.net http://localhost:8018 http://localhost:8091 "
            "ws://localhost:7980 http://localhost:7980 ws://localhost:5174 https://fpcdn.io "
            "https://fpnpmcdn.net https://api.fpjs.io; "
            "img-src 'self' data: blob: https://*.giphy.com; "
            "media-src 'self' blob:; "
            "worker-src 'self' blob:; "
            "frame-src 'self' blob: http://localhost:8091 https://www.youtube-nocookie.com; "
            "font-src 'self' data:; "
            "style-src 'self' 'unsafe-inline'; "
            "script-src 'self' 'wasm-unsafe-eval' https://fpcdn.io https://fpnpmcdn.net");
  // Built from the deployment's hosts, as a list of pairs with the directive name first. The order
  // of the names must match the text above.
  auto directives = policy_directives(deployment_policy_hosts());
  std::vector<std::string> names;
  for (const auto& d : directives) names.push_back(d.first);
  EXPECT_EQ(names, (std::vector<std::string>{"default-src", "connect-src", "img-src", "media-src",
                                             "worker-src", "frame-src", "font-src", "style-src",
                                             "script-src"}));
  EXPECT_FALSE(c.config.security.dev_csp.has_value());
  EXPECT_TRUE(c.config.security.csp_modification);
  EXPECT_FALSE(c.config.security.freeze_prototype);
  EXPECT_FALSE(c.config.security.asset_protocol);
  EXPECT_EQ(c.config.security.pattern, shell::BridgePattern::Brownfield);
}

TEST(AppContext, PolicyFollowsTheDeploymentHosts) {
  // Filled by position, and each name is distinct so a swap shows. The first two appear with
  // https, the third with both wss and https, the fourth behind a wildcard, and the eighth in
  // frame-src.
  PolicyHosts hosts{"a.test",  "m.test",  "r.test", "g.test",
                    "c1.test", "c2.test", "d.test", "v.test"};
  auto text = content_security_policy(hosts);
  EXPECT_NE(text.find("connect-src 'self' https://*.g.test https://a.test https://m.test "
                      "wss://r.test https://r.test "),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("frame-src 'self' blob: http://localhost:8091 https://v.test;"),
            std::string::npos);
  // Searches from the last "script-src" to the end of the text, which must hold no semicolon.
  EXPECT_EQ(text.find(';', text.rfind("script-src")), std::string::npos);  // none after the last
}

TEST(AppContext, BuildPackagingAndPlugins) {
  auto c = record();
  EXPECT_TRUE(c.config.global_bridge);
  EXPECT_EQ(c.config.build.dev_url, "http://localhost:5174/");
  EXPECT_EQ(c.config.build.frontend_dist, "../../web/dist");
  EXPECT_EQ(c.config.bundle_icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                             "icons/128x128@2x.png",
                                                             "icons/icon.icns", "icons/icon.ico"}));
  ASSERT_EQ(c.config.plugins.size(), 2u);
  // Compared as parsed JSON, so spacing does not matter, but an added or missing field does.
  EXPECT_EQ(c.config.plugins.at("deep-link"),
            shell::Json::parse(R"({"desktop":{"schemes":["kestuapp"]}})"));
  const auto& updater = c.config.plugins.at("updater");
  EXPECT_EQ(updater.size(), 2u);
  // The names in double braces must survive unfilled in the configuration.
  EXPECT_EQ(updater.at("endpoints"),
            shell::Json::array({"https://api.kestu.net/v1/atualizacoes/webview/desktop/"
                                "{{target}}/{{arch}}/{{current_version}}"}));
  const auto key = updater.at("pubkey").get<std::string>();
  EXPECT_EQ(key.size(), 152u);
  EXPECT_EQ(key, deployment::kUpdatePublicKey);
  // Allows only the Base64 alphabet and its padding, so a line break or space picked up while
  // copying the key is caught.
  EXPECT_EQ(
      key.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
      std::string::npos);
}

TEST(AppContext, SevenBridgeScriptsInPageOrder) {
  auto c = record();
  std::vector<std::string> names;
  for (const auto& s : c.bridge_scripts) names.push_back(s.name);
  // Compared as an ordered list, so a script that moves fails just like one that is missing.
  EXPECT_EQ(names, (std::vector<std::string>{"core", "autostart", "deepLink", "notification",
                                             "opener", "process", "updater"}));
}

TEST(DefaultIcon, OurOwnIconAsRgba) {
  auto icon = load_default_icon();
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->width, 128u);
  EXPECT_EQ(icon->height, 128u);
  // Four bytes per pixel without row padding: 128 × 128 × 4 is 65536.
  EXPECT_EQ(icon->rgba.size(), 128u * 128u * 4u);
  EXPECT_EQ(record().default_window_icon.has_value(), true);
}

TEST(DefaultIcon, BytesThatDoNotDecodeGiveNoIcon) {
  // Starts like a PNG signature and then goes wrong, so a check of the first four bytes alone
  // would not be enough. Both this and empty input must give no icon instead of an error.
  const std::uint8_t garbage[] = {0x89, 'P', 'N', 'G', 1, 2, 3};
  EXPECT_FALSE(decode_png_icon(garbage).has_value());
  EXPECT_FALSE(decode_png_icon({}).has_value());
}

}  // namespace
}  // namespace kestu::context
