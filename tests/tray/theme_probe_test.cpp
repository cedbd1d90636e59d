/*
 * Checks how the desktop's light or dark preference is found and turned into a tray image. The
 * sources are tested one by one, first a GTK settings file and then the desktop portal on the
 * session bus, and after that the probe that asks the portal first. Each may give no answer, and
 * no answer leads to the white image. The installed probe is shared by the process, so the test
 * that replaces it puts the desktop one back.
 */
#include "tray/theme_probe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "bus_peer.h"

namespace kestu::tray {
namespace {

using testing::FakePortal;

class FixedProbe final : public ThemeProbe {
 public:
  explicit FixedProbe(std::optional<ColourScheme> scheme) : scheme_(scheme) {}
  std::optional<ColourScheme> colour_scheme() const override { return scheme_; }

 private:
  std::optional<ColourScheme> scheme_;
};

// Gives an empty string when the session bus address cannot be found.
std::string session_bus() {
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  std::string text = address ? address : "";
  g_free(address);
  return text;
}

TEST(ThemeVariant, LightGivesBlackAndEverythingElseWhite) {
  const struct {
    std::optional<ColourScheme> scheme;
    TrayIconVariant variant;
  } cases[] = {
      {ColourScheme::Light, TrayIconVariant::Black},
      {ColourScheme::Dark, TrayIconVariant::White},
      {std::nullopt, TrayIconVariant::White},
  };
  for (const auto& c : cases) {
    set_theme_probe(std::make_shared<FixedProbe>(c.scheme));
    EXPECT_EQ(theme_variant(), c.variant);
  }
  // A null probe is allowed and counts as no answer.
  set_theme_probe(nullptr);
  EXPECT_EQ(theme_variant(), TrayIconVariant::White);
  set_theme_probe(std::make_shared<DesktopThemeProbe>());
}

TEST(GtkColourScheme, ReadsPreferDarkFromTheSettingsFile) {
  // The process id in the name keeps test runs that share a temporary folder apart.
  const auto folder =
      std::filesystem::path(::testing::TempDir()) / ("gtk-settings-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const struct {
    const char* text;
    std::optional<ColourScheme> scheme;
  } cases[] = {
      {"[Settings]\ngtk-application-prefer-dark-theme=true\n", ColourScheme::Dark},
      {"[Settings]\ngtk-application-prefer-dark-theme=1\n", ColourScheme::Dark},
      {"[Settings]\ngtk-application-prefer-dark-theme=false\n", ColourScheme::Light},
      {"[Settings]\ngtk-theme-name=Adwaita\n", std::nullopt},
      {"[Settings]\ngtk-application-prefer-dark-theme=maybe\n", std::nullopt},
      {"[Other]\ngtk-application-prefer-dark-theme=true\n", std::nullopt},
      {"not a key file \x01", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto file = folder / "settings.ini";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the file is read. Opening it truncates what the previous case wrote.
    std::ofstream(file) << c.text;
    EXPECT_EQ(gtk_colour_scheme(file.string()), c.scheme) << c.text;
  }
  EXPECT_EQ(gtk_colour_scheme((folder / "missing.ini").string()), std::nullopt);
  std::filesystem::remove_all(folder);
}

TEST(PortalColourScheme, NoPortalOrNoBusIsNoAnswer) {
  EXPECT_EQ(portal_colour_scheme(session_bus()), std::nullopt);
  EXPECT_EQ(portal_colour_scheme(""), std::nullopt);
  EXPECT_EQ(portal_colour_scheme("unix:path=/nonexistent/bus"), std::nullopt);
}

TEST(PortalColourScheme, MapsThePortalsValues) {
  KESTU_NEED_TEST_BUS();
  // The values come from functions so that each GVariant is created only when its case runs. The
  // type matters as well as the number: an unsigned 1 means dark, while a signed 1 is no answer.
  const struct {
    GVariant* (*value)();
    std::optional<ColourScheme> scheme;
  } cases[] = {
      {[] { return g_variant_new_uint32(1); }, ColourScheme::Dark},
      {[] { return g_variant_new_uint32(2); }, ColourScheme::Light},
      {[] { return g_variant_new_uint32(0); }, std::nullopt},
      {[] { return g_variant_new_uint32(7); }, std::nullopt},
      // Older portals wrap the value once more.
      {[] { return g_variant_new_variant(g_variant_new_uint32(2)); }, ColourScheme::Light},
      {[] { return g_variant_new_string("dark"); }, std::nullopt},
      {[] { return g_variant_new_int32(1); }, std::nullopt},
  };
  for (const auto& c : cases) {
    // The portal lives for one round, so it is gone before the next case brings up its own.
    FakePortal portal(c.value());
    ASSERT_TRUE(portal.connected());
    EXPECT_EQ(portal_colour_scheme(session_bus()), c.scheme);
  }
}

TEST(DesktopThemeProbe, AsksThePortalFirst) {
  KESTU_NEED_TEST_BUS();
  FakePortal portal(g_variant_new_uint32(2));
  EXPECT_EQ(DesktopThemeProbe().colour_scheme(), ColourScheme::Light);
}

}  // namespace
}  // namespace kestu::tray
