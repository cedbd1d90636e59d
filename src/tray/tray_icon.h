// A tray icon: a StatusNotifierItem with a com.canonical.dbusmenu menu on the
// session bus, registered with the panel's org.kde.StatusNotifierWatcher and
// registered again whenever the watcher's owner changes (the panel restarts).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "shell/app.h"
#include "shell/context.h"
#include "shell/window.h"

namespace kestu::tray {

struct MenuItem {
  std::string id;
  std::string text;
  bool enabled = true;
};

// Items in display order; no separators, icons or submenus.
struct Menu {
  std::vector<MenuItem> items;
};

// An item needs an id and a text; a menu needs distinct ids.
Result<MenuItem> make_menu_item(std::string id, std::string text, bool enabled);
Result<Menu> make_menu(std::vector<MenuItem> items);

struct MenuEvent {
  std::string id;  // the chosen item's
};

enum class TrayEventKind { Click, DoubleClick, Enter, Move, Leave };
enum class MouseButton { Left, Right, Middle };
enum class ButtonState { Down, Up };

struct TrayIconEvent {
  TrayEventKind kind = TrayEventKind::Click;
  MouseButton button = MouseButton::Left;
  ButtonState state = ButtonState::Up;
  std::string id;  // the icon's
  shell::Position position;
};

class TrayIcon;
using MenuHandler = std::function<void(const shell::App&, const MenuEvent&)>;
using IconEventHandler = std::function<void(TrayIcon&, const TrayIconEvent&)>;

struct TrayIconSettings {
  std::string id;
  std::string tooltip;
  shell::IconImage icon;
  Menu menu;
  // Off: the panel opens the menu on the right button only.
  bool menu_on_left_click = false;
  MenuHandler on_menu;
  IconEventHandler on_icon_event;
};

struct TrayDbusObject;  // the D-Bus side, shared with the bus thread

class TrayIcon : public std::enable_shared_from_this<TrayIcon> {
 public:
  // Connects to the bus at bus_address (empty: the session bus), exports the
  // item and its menu, and registers with the watcher once there is one.
  // Without a bus the icon exists all the same, shown nowhere. Handlers run
  // on the application's main thread.
  static Result<std::shared_ptr<TrayIcon>> create(shell::App app, TrayIconSettings settings,
                                                  std::string bus_address = {});
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  const std::string& id() const;
  const shell::App& app() const { return app_; }

  Status set_tooltip(std::string tooltip);
  Status set_icon(const shell::IconImage& icon);
  std::string tooltip() const;

  // The connection's unique name, under which the panel finds the item;
  // empty without a bus.
  std::string bus_name() const;
  bool on_bus() const;
  // How many times the item was registered with a watcher so far.
  unsigned registrations() const;

 private:
  explicit TrayIcon(shell::App app);
  Status start(TrayIconSettings settings, const std::string& bus_address);
  void deliver(std::function<void(TrayIcon&)> job);

  shell::App app_;
  std::shared_ptr<TrayDbusObject> dbus_;
};

// The registry of the application's tray icons by id. Safe from any thread.
Result<std::shared_ptr<TrayIcon>> build_tray_icon(shell::App app, TrayIconSettings settings,
                                                  std::string bus_address = {});
std::shared_ptr<TrayIcon> find_tray_icon(const shell::App& app, std::string_view id);
// Drops every icon of the application (tests; the process's end does it otherwise).
void remove_tray_icons(const shell::App& app);

}  // namespace kestu::tray
