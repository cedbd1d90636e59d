/*
 * Builds the tray icon and its menu, reacts to clicks on them, and carries the unread count to the
 * tooltip and the window's attention request. Setup builds the menu first, moves it into the icon,
 * then starts the blink thread with the variant the icon was built with.
 */
#include "main/tray_host.h"

#include <cstdio>
#include <cstdlib>

#include "main/main_window.h"
#include "tray/blink.h"
#include "tray/main_tray.h"
#include "tray/theme_probe.h"
#include "tray/tray_images.h"

namespace kestu::host {

void on_tray_menu(const shell::App& app, const tray::MenuEvent& event) {
  // Quitting exits directly, so CLOSE_TO_TRAY plays no part here.
  if (event.id == kQuitItem) {
    app.exit(0);
  } else if (event.id == kOpenItem) {
    show_main_window(app);
  }
}

void on_tray_click(tray::TrayIcon& icon, const tray::TrayIconEvent& event) {
  // The right button's menu is the panel's; the left one never opens it.
  if (event.kind != tray::TrayEventKind::Click || event.button != tray::MouseButton::Left ||
      event.state != tray::ButtonState::Up)
    return;
  show_main_window(icon.app());
}

Result<tray::Menu> build_tray_menu() {
  auto open = KESTU_TRY(tray::make_menu_item(kOpenItem, "Abrir o Kestu", true));
  auto quit = KESTU_TRY(tray::make_menu_item(kQuitItem, "Sair", true));
  return tray::make_menu({std::move(open), std::move(quit)});
}

Result<tray::TrayIconVariant> build_main_tray_icon(const shell::App& app, tray::Menu menu) {
  const auto variant = tray::theme_variant();
  tray::TrayIconSettings settings;
  settings.id = tray::kMainTrayId;
  settings.tooltip = tray::kMainTrayTooltip;
  settings.icon = tray::tray_image(variant);
  settings.menu = std::move(menu);
  settings.menu_on_left_click = false;
  settings.on_menu = on_tray_menu;
  settings.on_icon_event = on_tray_click;
  KESTU_TRY(tray::build_tray_icon(app, std::move(settings)));
  return variant;
}

void start_tray_blink(const shell::App& app, tray::TrayIconVariant variant) {
  auto started = tray::start_tray_blink_thread(app, variant);
  if (started) return;
  std::fprintf(stderr, "falha ao criar a thread da bandeja: %s\n", started.error().c_str());
  // Ends the process at once, without running destructors or atexit handlers.
  std::_Exit(EXIT_FAILURE);
}

void set_unread(const shell::App& app, std::uint32_t count) {
  // The exchange stores the new count and yields the old one in a single atomic step. Going from 2
  // to 5 may ask for attention; 5 to 5 or 5 to 1 only updates the tooltip.
  const std::uint32_t previous = tray::UNREAD.exchange(count);
  if (auto icon = tray::main_tray_icon(app)) (void)icon->set_tooltip(tray::unread_tooltip(count));
  if (count <= previous) return;
  auto window = main_window(app);
  if (!window) return;
  // Attention is requested only for a window that is visible and not focused; a failed query
  // counts as a reason not to ask.
  auto visible = window->is_visible();
  if (!visible.ok() || !*visible) return;
  auto focused = window->is_focused();
  if (!focused.ok() || *focused) return;
  (void)window->request_user_attention(shell::AttentionKind::Informational);
}

}  // namespace kestu::host
