/*
 * Turns one registry value into the tray image to show: registry_theme_variant reads it and closes
 * the key, then leaves the choice to variant_of_light_theme_value.
 */
#include "tray/theme_registry.h"

namespace kestu::tray {

TrayIconVariant variant_of_light_theme_value(const std::optional<windows::RegistryValue>& value) {
  const auto number = value ? windows::dword_of(*value) : std::nullopt;
  // An empty optional compares unequal to 1u, so a missing value needs no branch of its own.
  return number == 1u ? TrayIconVariant::Black : TrayIconVariant::White;
}

TrayIconVariant registry_theme_variant(windows::Registry& registry) {
  auto opening = registry.open_key(windows::RegistryRoot::CurrentUser, kPersonalizeKey,
                                   windows::KeyAccess::Read);
  if (!opening.key) return TrayIconVariant::White;
  auto value = opening.key->value(kSystemUsesLightTheme);
  opening.key.reset();  // closed before the answer, as every call does
  if (!value) return TrayIconVariant::White;
  return variant_of_light_theme_value(*value);
}

}  // namespace kestu::tray
