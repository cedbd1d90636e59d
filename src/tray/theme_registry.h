// The taskbar theme as Windows records it for the user: whether the system
// (taskbar, notification area) uses the light theme. Read through a Registry
// so that the decision is the same on every platform's tests.
#pragma once

#include <optional>
#include <string_view>

#include "tray/tray_variant.h"
#include "windows/registry.h"

namespace kestu::tray {

inline constexpr std::string_view kPersonalizeKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
inline constexpr std::string_view kSystemUsesLightTheme = "SystemUsesLightTheme";

// Black when the value is the number 1 (a light taskbar); White for any other
// number, a missing value, any other type or size.
TrayIconVariant variant_of_light_theme_value(const std::optional<windows::RegistryValue>& value);

// Opens the user's Personalize key, reads the value and closes the key, every
// call; White when anything of that fails.
TrayIconVariant registry_theme_variant(windows::Registry& registry);

}  // namespace kestu::tray
