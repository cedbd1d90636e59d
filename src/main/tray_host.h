// The host's side of the tray icon "principal": its menu and click handlers,
// its construction in the setup hook, and the unread count from the page.
#pragma once

#include <cstdint>

#include "base/result.h"
#include "shell/app.h"
#include "tray/tray_icon.h"
#include "tray/tray_variant.h"

namespace kestu::host {

inline constexpr const char* kOpenItem = "abrir";
inline constexpr const char* kQuitItem = "sair";

// "sair" ends the program with code 0; "abrir" brings the window back.
void on_tray_menu(const shell::App& app, const tray::MenuEvent& event);
// A released left click brings the window back; every other event is ignored.
void on_tray_click(tray::TrayIcon& icon, const tray::TrayIconEvent& event);

// The menu "abrir", "sair".
Result<tray::Menu> build_tray_menu();
// Builds the icon "principal" with the resting image of the theme of the
// moment; that variant, for the blink thread.
Result<tray::TrayIconVariant> build_main_tray_icon(const shell::App& app, tray::Menu menu);
// Starts the thread "tray-blink"; when the system refuses, the process stops.
void start_tray_blink(const shell::App& app, tray::TrayIconVariant variant);

// The page's unread count: tooltip, and the user's attention when it rises
// while the window is visible but not focused.
void set_unread(const shell::App& app, std::uint32_t count);

}  // namespace kestu::host
