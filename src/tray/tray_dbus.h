// The bus side of one tray icon: its state as the panel reads it, and the
// connection, name watch and object registrations, each undone on the bus
// thread that serves them.
#pragma once

#include <gio/gio.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "shell/context.h"
#include "tray/tray_icon.h"

namespace kestu::tray {

inline constexpr const char* kItemPath = "/StatusNotifierItem";
inline constexpr const char* kMenuPath = "/MenuBar";
inline constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
inline constexpr const char* kMenuInterface = "com.canonical.dbusmenu";
inline constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
inline constexpr const char* kWatcherPath = "/StatusNotifierWatcher";

// The SNI pixmap list a(iiay): each size in ARGB32, network byte order.
GVariant* icon_pixmaps(const shell::IconImage& icon);

struct TrayDbusObject {
  // --- read by the bus thread, written by the owner; under mutex ---
  mutable std::mutex mutex;
  std::string id;
  std::string title;
  std::string tooltip;
  Menu menu;
  bool item_is_menu = false;
  GVariant* pixmaps = nullptr;  // owned reference
  unsigned menu_revision = 1;

  // --- fixed once started ---
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  GDBusConnection* connection = nullptr;
  std::thread thread;
  unsigned item_registration = 0;
  unsigned menu_registration = 0;
  unsigned watch = 0;
  std::atomic<unsigned> registrations{0};

  // Bus thread: an event for the owner, which carries it to the main thread.
  std::function<void(TrayIconEvent)> on_icon_event;
  std::function<void(MenuEvent)> on_menu_event;

  // Exports the item and the menu and watches for the watcher. Calling thread.
  Status export_objects();
  // Undoes the registrations on the bus thread, then stops and joins it.
  void stop();
  void emit_item_signal(const char* name, GVariant* args = nullptr);
  ~TrayDbusObject();
};

}  // namespace kestu::tray
