/*
 * Checks how the personalization value chooses the tray icon: black for a 32-bit 1 in either byte
 * order, white for the other values tried and for a value that is missing or cannot be read.
 */
#include "tray/theme_registry.h"

#include <gtest/gtest.h>

#include "windows/memory_registry.h"

namespace kestu::tray {
namespace {

using windows::kRegBinary;
using windows::kRegDword;
using windows::kRegDwordBigEndian;
using windows::kRegQword;
using windows::kRegString;
using windows::MemoryRegistry;
using windows::RegistryRoot;
using windows::RegistryValue;

TEST(RegistryThemeVariant, OnlyTheNumberOneIsALightTaskbar) {
  // Bytes are listed as stored. A plain dword is little-endian, so {0, 0, 0, 1} is 16777216 and
  // gives white; under the big-endian type the same bytes are 1 and give black.
  const struct {
    const char* what;
    std::optional<RegistryValue> value;
    TrayIconVariant variant;
  } cases[] = {
      {"1", RegistryValue{kRegDword, {1, 0, 0, 0}}, TrayIconVariant::Black},
      {"0", RegistryValue{kRegDword, {0, 0, 0, 0}}, TrayIconVariant::White},
      {"2", RegistryValue{kRegDword, {2, 0, 0, 0}}, TrayIconVariant::White},
      {"1 << 24 (1 read the wrong way round)", RegistryValue{kRegDword, {0, 0, 0, 1}},
       TrayIconVariant::White},
      {"big-endian 1", RegistryValue{kRegDwordBigEndian, {0, 0, 0, 1}}, TrayIconVariant::Black},
      {"big-endian 1 << 24", RegistryValue{kRegDwordBigEndian, {1, 0, 0, 0}},
       TrayIconVariant::White},
      {"missing", std::nullopt, TrayIconVariant::White},
      {"text \"1\"", RegistryValue{kRegString, {'1', 0, 0, 0}}, TrayIconVariant::White},
      {"64-bit 1", RegistryValue{kRegQword, {1, 0, 0, 0, 0, 0, 0, 0}}, TrayIconVariant::White},
      {"binary 1", RegistryValue{kRegBinary, {1, 0, 0, 0}}, TrayIconVariant::White},
      {"dword of 2 bytes", RegistryValue{kRegDword, {1, 0}}, TrayIconVariant::White},
      {"dword of 8 bytes", RegistryValue{kRegDword, {1, 0, 0, 0, 0, 0, 0, 0}},
       TrayIconVariant::White},
  };
  // Each row is checked twice, first through the conversion alone and then through a registry that
  // holds the value.
  for (const auto& c : cases) {
    EXPECT_EQ(variant_of_light_theme_value(c.value), c.variant) << c.what;
    MemoryRegistry registry;
    // The key is added for every row, so "missing" means a key without the value; a missing key is
    // tested separately below.
    registry.add_key(RegistryRoot::CurrentUser, kPersonalizeKey);
    if (c.value)
      registry.put(RegistryRoot::CurrentUser, kPersonalizeKey, kSystemUsesLightTheme, *c.value);
    EXPECT_EQ(registry_theme_variant(registry), c.variant) << c.what;
  }
}

TEST(RegistryThemeVariant, WhiteWhenTheKeyCannotBeRead) {
  MemoryRegistry missing;
  EXPECT_EQ(registry_theme_variant(missing), TrayIconVariant::White);

  MemoryRegistry broken;
  // The stored value would give black if read, so white here shows that the failed read decides.
  broken.put(RegistryRoot::CurrentUser, kPersonalizeKey, kSystemUsesLightTheme,
             {kRegDword, {1, 0, 0, 0}});
  broken.break_root(RegistryRoot::CurrentUser);
  EXPECT_EQ(registry_theme_variant(broken), TrayIconVariant::White);

  // The machine's root does not stand in for the user's.
  MemoryRegistry machine_only;
  machine_only.put(RegistryRoot::LocalMachine, kPersonalizeKey, kSystemUsesLightTheme,
                   {kRegDword, {1, 0, 0, 0}});
  EXPECT_EQ(registry_theme_variant(machine_only), TrayIconVariant::White);
}

}  // namespace
}  // namespace kestu::tray
