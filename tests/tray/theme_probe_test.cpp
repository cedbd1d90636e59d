/*
 * Checks how the desktop's light or dark preference is found and which tray image it leads to. The
 * preference comes from a replaceable probe, from GTK's settings file, or from the desktop portal
 * on the session bus; std::nullopt stands for "no answer" in all three and leads to the white
 * image. The portal tests put a fake portal on the bus and ask it once through
 * portal_colour_scheme, or follow it through PortalSchemeWatch, which learns of changes from
 * signals. The fake counts how often it is read, which lets the tests tell a followed change from
 * a repeated question. The probe in use is shared by the process, so the test that replaces it
 * puts the desktop's own back.
 */
#include "tray/theme_probe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "bus_peer.h"
#include "tray/portal_scheme.h"

namespace kestu::tray {
namespace {

using testing::BusPeer;
using testing::eventually;
using testing::FakePortal;

class FixedProbe final : public ThemeProbe {
 public:
  explicit FixedProbe(std::optional<ColourScheme> scheme) : scheme_(scheme) {}
  std::optional<ColourScheme> colour_scheme() const override { return scheme_; }

 private:
  std::optional<ColourScheme> scheme_;
};

// A value the portal gives and the scheme it means.
struct PortalValue {
  // A function and not a ready value: a new GVariant has a floating reference that its first taker
  // claims, so each is made just where it is handed over.
  GVariant* (*value)();
  std::optional<ColourScheme> scheme;
};

// The address belongs to the caller and is freed once copied; a failed lookup gives an empty text.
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
  // Having no probe at all is allowed and counts as no answer.
  set_theme_probe(nullptr);
  EXPECT_EQ(theme_variant(), TrayIconVariant::White);
  set_theme_probe(std::make_shared<DesktopThemeProbe>());
}

TEST(GtkColourScheme, ReadsPreferDarkFromTheSettingsFile) {
  // The process id in the name keeps test runs going on side by side out of each other's files.
  const auto folder =
      std::filesystem::path(::testing::TempDir()) / ("gtk-settings-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  // Both "true" and "1" mean dark, and only an explicit false means light. A missing key, a value
  // that is no boolean, the key in another group and a file that does not parse all give no
  // answer, not light.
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
    // The temporary stream is closed at the end of the statement, so the text is on disk before it
    // is read. Opening it again empties the file of the case before.
    std::ofstream(file) << c.text;
    EXPECT_EQ(gtk_colour_scheme(file.string()), c.scheme) << c.text;
  }
  EXPECT_EQ(gtk_colour_scheme((folder / "missing.ini").string()), std::nullopt);
  std::filesystem::remove_all(folder);
}

TEST(PortalColourScheme, NoPortalOrNoBusIsNoAnswer) {
  // These three need no bus, so they stand before the macro that asks for one. The two after it
  // have a working bus with no portal on it.
  EXPECT_EQ(portal_colour_scheme(nullptr), std::nullopt);
  EXPECT_EQ(PortalSchemeWatch("").current(), std::nullopt);
  EXPECT_EQ(PortalSchemeWatch("unix:path=/nonexistent/bus").current(), std::nullopt);
  KESTU_NEED_TEST_BUS();
  BusPeer client;
  EXPECT_EQ(portal_colour_scheme(client.connection()), std::nullopt);
  EXPECT_EQ(PortalSchemeWatch(session_bus()).current(), std::nullopt);
}

TEST(PortalColourScheme, MapsThePortalsValues) {
  KESTU_NEED_TEST_BUS();
  BusPeer client;
  // The type counts as well as the number: 1 as uint32 is dark, 1 as int32 is no answer, and so
  // are numbers other than 1 and 2.
  const PortalValue cases[] = {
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
    // A new portal for each case, gone at the end of the round, so that the client reads this
    // case's value.
    FakePortal portal(c.value());
    ASSERT_TRUE(portal.connected());
    EXPECT_EQ(portal_colour_scheme(client.connection()), c.scheme);
  }
}

TEST(PortalSchemeWatch, FollowsChangesAndPortalsThatComeAndGo) {
  KESTU_NEED_TEST_BUS();
  PortalSchemeWatch watch(session_bus());
  EXPECT_EQ(watch.current(), std::nullopt);  // no portal yet
  {
    FakePortal portal(g_variant_new_uint32(1));
    ASSERT_TRUE(eventually([&] { return watch.current() == ColourScheme::Dark; }));
    // One read to learn the value the portal started with.
    EXPECT_EQ(portal.reads(), 1);
    // Neighbouring results differ (dark, light, none, dark, none), so the wait below cannot be met
    // by the scheme left from the step before.
    const PortalValue changes[] = {
        {[] { return g_variant_new_uint32(2); }, ColourScheme::Light},
        {[] { return g_variant_new_uint32(0); }, std::nullopt},
        {[] { return g_variant_new_uint32(1); }, ColourScheme::Dark},
        {[] { return g_variant_new_string("light"); }, std::nullopt},
    };
    for (const auto& c : changes) {
      portal.change(c.value());
      EXPECT_TRUE(eventually([&] { return watch.current() == c.scheme; }));
    }
    EXPECT_EQ(portal.reads(), 1);  // the signal told, nothing was asked
  }
  // The portal went away, and another takes its place.
  FakePortal restarted(g_variant_new_uint32(2));
  EXPECT_TRUE(eventually([&] { return watch.current() == ColourScheme::Light; }));
  // The new portal announced no change, so its value can only be known by asking it once.
  EXPECT_EQ(restarted.reads(), 1);
}

TEST(DesktopThemeProbe, AsksThePortalFirst) {
  KESTU_NEED_TEST_BUS();
  FakePortal portal(g_variant_new_uint32(2));
  EXPECT_TRUE(
      eventually([&] { return DesktopThemeProbe().colour_scheme() == ColourScheme::Light; }));
}

// The blink loop asks every 600 ms for the life of the program: at rest that
// must cost neither a connection nor a call.
TEST(DesktopThemeProbe, AtRestCostsTheBusNothing) {
  KESTU_NEED_TEST_BUS();
  FakePortal portal(g_variant_new_uint32(2));
  DesktopThemeProbe probe;
  // Lets the probe find the portal and settle first; what that costs is not part of the
  // measurement below.
  ASSERT_TRUE(eventually([&] { return probe.colour_scheme() == ColourScheme::Light; }));
  BusPeer bus;
  // The bus sends NameOwnerChanged when a connection gets its unique name, so a count of zero at
  // the end shows that asking the probe opened none.
  bus.count_signal("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                   "NameOwnerChanged");
  const int reads = portal.reads();
  for (int tick = 0; tick < 10; ++tick) EXPECT_EQ(probe.colour_scheme(), ColourScheme::Light);
  EXPECT_EQ(portal.reads(), reads);
  // A connection made meanwhile is announced before the bus answers this.
  GVariant* id = bus.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                          "GetId", nullptr);
  ASSERT_NE(id, nullptr);
  g_variant_unref(id);
  EXPECT_EQ(bus.signals(), 0);

  // A change of the desktop's scheme still shows, told by the portal.
  portal.change(g_variant_new_uint32(1));
  EXPECT_TRUE(eventually([&] { return probe.colour_scheme() == ColourScheme::Dark; }));
  // Still the number from before the change: the new scheme came with the signal, without another
  // read.
  EXPECT_EQ(portal.reads(), reads);
}

}  // namespace
}  // namespace kestu::tray
