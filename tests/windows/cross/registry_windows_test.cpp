// The system's registry and the taskbar theme read from it, with values
// written into HKEY_CURRENT_USER by the test itself.
#include <gtest/gtest.h>

#include "tray/theme_probe.h"
#include "win32_helpers.h"
#include "windows/registry.h"

namespace kestu::wine_tests {
namespace {

using tray::TrayIconVariant;
using windows::KeyAccess;
using windows::RegistryRoot;
using Outcome = windows::KeyOpening::Outcome;

constexpr wchar_t kPersonalize[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kLight[] = L"SystemUsesLightTheme";

// Black needs a four-byte dword, in either byte order, whose number is exactly 1. Another number,
// type or length, or no value at all, gives White. Big-endian {1, 0, 0, 0} is 16777216, so it is
// White although its first byte is 1.
TEST(WindowsThemeVariant, FollowsSystemUsesLightTheme) {
  const struct {
    const char* what;
    DWORD type;
    std::vector<std::uint8_t> data;
    TrayIconVariant variant;
  } cases[] = {
      {"1", REG_DWORD, {1, 0, 0, 0}, TrayIconVariant::Black},
      {"0", REG_DWORD, {0, 0, 0, 0}, TrayIconVariant::White},
      {"2", REG_DWORD, {2, 0, 0, 0}, TrayIconVariant::White},
      {"big-endian 1", REG_DWORD_BIG_ENDIAN, {0, 0, 0, 1}, TrayIconVariant::Black},
      {"big-endian 1 << 24", REG_DWORD_BIG_ENDIAN, {1, 0, 0, 0}, TrayIconVariant::White},
      {"text \"1\"", REG_SZ, {'1', 0, 0, 0}, TrayIconVariant::White},
      {"64-bit 1", REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0}, TrayIconVariant::White},
      {"dword of 2 bytes", REG_DWORD, {1, 0}, TrayIconVariant::White},
  };
  // Every row overwrites the same value, so nothing has to be removed between rows.
  for (const auto& c : cases) {
    write_raw(HKEY_CURRENT_USER, kPersonalize, kLight, c.type, c.data);
    // write_raw reports no failure, so the stored type is checked first. Otherwise the White rows
    // could pass merely because the value was missing.
    ASSERT_EQ(read_raw(HKEY_CURRENT_USER, kPersonalize, kLight)->type, c.type) << c.what;
    EXPECT_EQ(tray::theme_variant(), c.variant) << c.what;
  }
  delete_raw(HKEY_CURRENT_USER, kPersonalize, kLight);
  EXPECT_EQ(tray::theme_variant(), TrayIconVariant::White) << "missing value";
  // Asserted so that the last probe really meets a missing key, not just a key without the value.
  ASSERT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, kPersonalize), ERROR_SUCCESS);
  EXPECT_EQ(tray::theme_variant(), TrayIconVariant::White) << "missing key";
}

TEST(SystemRegistry, OpensReadsWritesAndDeletes) {
  auto& registry = windows::system_registry();
  const char* path = "Software\\Kestu\\Wine tests";
  // Must come before the opening for writing, which creates the key. It also needs a registry
  // where no earlier run has left this key.
  EXPECT_EQ(registry.open_key(RegistryRoot::CurrentUser, path, KeyAccess::Read).outcome,
            Outcome::NotFound);
  auto opening = registry.open_key(RegistryRoot::CurrentUser, path, KeyAccess::Write);
  ASSERT_EQ(opening.outcome, Outcome::Opened) << opening.error;
  // Longer than the first read's buffer.
  windows::RegistryValue large{windows::kRegBinary, std::vector<std::uint8_t>(300, 0x5A)};
  ASSERT_TRUE(opening.key->set_value("Grande", large));
  auto text = windows::string_value("a\xC3\xA7\xF0\x9F\x98\x80");
  ASSERT_TRUE(opening.key->set_value("Texto \xC3\xA7", *text));

  // A second handle to the same key while the writing one stays open. Changes made through one are
  // seen through the other, which the last check relies on.
  auto reader = registry.open_key(RegistryRoot::CurrentUser, path, KeyAccess::Read);
  ASSERT_EQ(reader.outcome, Outcome::Opened);
  // Value names are matched without regard to case: "grande" finds "Grande".
  EXPECT_EQ(reader.key->value("grande").value(), large);
  EXPECT_EQ(reader.key->value("TEXTO \xC3\xA7").value(), text);
  // Reads by the wide name directly, which proves that the UTF-8 name was stored as UTF-16: the
  // bytes C3 A7 become the single unit U+00E7.
  EXPECT_EQ(read_raw(HKEY_CURRENT_USER, L"Software\\Kestu\\Wine tests", L"Texto \u00e7")->data,
            text->data);
  // A missing value is a successful read with nothing in it, so the result is unwrapped once
  // before asking whether a value is there.
  EXPECT_FALSE(reader.key->value("nenhum").value().has_value());
  EXPECT_FALSE(reader.key->set_value("x", large)) << "a key opened for reading refuses writes";
  // The byte 0xFF never occurs in UTF-8, so this name cannot be converted and the read fails
  // instead of reporting a missing value.
  EXPECT_FALSE(reader.key->value("\xFF"));

  ASSERT_TRUE(opening.key->delete_value("Grande"));
  // Deleting a value that is already gone still counts as success.
  ASSERT_TRUE(opening.key->delete_value("Grande"));
  EXPECT_FALSE(reader.key->value("Grande").value().has_value());
}

}  // namespace
}  // namespace kestu::wine_tests
