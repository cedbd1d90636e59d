/*
 * Holds the unread counter shared between threads, words the tooltip for a given count and looks
 * up the main icon by its id.
 */
#include "tray/main_tray.h"

namespace kestu::tray {

std::atomic<std::uint32_t> UNREAD{0};

std::string unread_tooltip(std::uint32_t count) {
  if (count == 0) return kMainTrayTooltip;
  if (count == 1) return "Kestu · 1 mensagem nova";
  return "Kestu · " + std::to_string(count) + " mensagens novas";
}

std::shared_ptr<TrayIcon> main_tray_icon(const shell::App& app) {
  return find_tray_icon(app, kMainTrayId);
}

}  // namespace kestu::tray
