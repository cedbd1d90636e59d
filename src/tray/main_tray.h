// The program's one tray icon, "principal", and the unread count it shows.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "shell/app.h"
#include "tray/tray_icon.h"
#include "tray/tray_variant.h"

namespace kestu::tray {

inline constexpr const char* kMainTrayId = "principal";
inline constexpr const char* kMainTrayTooltip = "Kestu";

// The page's last unread count: replaced by set_unread with one exchange,
// read by the blink loop once a tick. Never stored.
extern std::atomic<std::uint32_t> UNREAD;

// "Kestu", "Kestu · 1 mensagem nova", "Kestu · N mensagens novas".
std::string unread_tooltip(std::uint32_t count);

// The icon "principal" of the application's tray registry, or nullptr.
std::shared_ptr<TrayIcon> main_tray_icon(const shell::App& app);

}  // namespace kestu::tray
