#include "tray/tray_icon.h"

#include <map>
#include <mutex>
#include <set>

#include "base/start_thread.h"
#include "tray/tray_dbus.h"

namespace kestu::tray {

Result<MenuItem> make_menu_item(std::string id, std::string text, bool enabled) {
  if (id.empty()) return fail("tray: a menu item needs an id");
  if (text.empty()) return fail("tray: menu item " + id + " needs a text");
  return MenuItem{std::move(id), std::move(text), enabled};
}

// A MenuEvent carries only the item's text id, so two items with the same id could not be told
// apart. Items open, quit, open fail at the third.
Result<Menu> make_menu(std::vector<MenuItem> items) {
  std::set<std::string> ids;
  for (const auto& item : items)
    if (!ids.insert(item.id).second) return fail("tray: menu item " + item.id + " given twice");
  return Menu{std::move(items)};
}

TrayIcon::TrayIcon(shell::App app)
    : app_(std::move(app)), dbus_(std::make_shared<TrayDbusObject>()) {}

TrayIcon::~TrayIcon() = default;

Result<std::shared_ptr<TrayIcon>> TrayIcon::create(shell::App app, TrayIconSettings settings,
                                                   std::string bus_address) {
  if (settings.id.empty()) return fail("tray: an icon needs an id");
  // The shared_ptr must exist before start, because deliver uses weak_from_this, which is empty
  // until one owns the icon.
  std::shared_ptr<TrayIcon> icon(new TrayIcon(std::move(app)));
  KESTU_TRY_VOID(icon->start(std::move(settings), bus_address));
  return icon;
}

void TrayIcon::deliver(std::function<void(TrayIcon&)> job) {
  // From the bus thread to the main thread; an icon gone by then gets nothing.
  std::weak_ptr<TrayIcon> weak = weak_from_this();
  app_.run_on_main([weak, job = std::move(job)] {
    if (auto self = weak.lock()) job(*self);
  });
}

Status TrayIcon::start(TrayIconSettings settings, const std::string& bus_address) {
  auto& d = *dbus_;
  d.id = settings.id;
  d.title = settings.tooltip;
  d.tooltip = settings.tooltip;
  d.menu = std::move(settings.menu);
  d.item_is_menu = settings.menu_on_left_click;
  d.pixmaps = icon_pixmaps(settings.icon);
  d.on_icon_event = [this, handler = std::move(settings.on_icon_event)](TrayIconEvent event) {
    if (!handler) return;
    deliver([handler, event = std::move(event)](TrayIcon& icon) { handler(icon, event); });
  };
  d.on_menu_event = [this, handler = std::move(settings.on_menu)](MenuEvent event) {
    if (!handler) return;
    deliver([handler, event = std::move(event)](TrayIcon& icon) { handler(icon.app(), event); });
  };

  GError* error = nullptr;
  gchar* address = bus_address.empty()
                       ? g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error)
                       : g_strdup(bus_address.c_str());
  if (address) {
    // A connection of the icon's own: its name is the item's, and closing it
    // takes the item off the panel.
    d.connection = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_free(address);
  }
  if (!d.connection) {
    // No session bus means no panel to show the icon: it lives on without
    // one, so the rest of the program is not held up by its absence.
    g_clear_error(&error);
    return {};
  }
  d.context = g_main_context_new();
  d.loop = g_main_loop_new(d.context, FALSE);
  KESTU_TRY_VOID(d.export_objects());
  d.thread = KESTU_TRY(start_thread([loop = d.loop, context = d.context] {
    g_main_context_push_thread_default(context);
    g_main_loop_run(loop);
    g_main_context_pop_thread_default(context);
  }));
  return {};
}

const std::string& TrayIcon::id() const {
  return dbus_->id;  // fixed once built
}

Status TrayIcon::set_tooltip(std::string tooltip) {
  {
    std::lock_guard lock(dbus_->mutex);
    dbus_->tooltip = std::move(tooltip);
  }
  dbus_->emit_item_signal("NewToolTip");
  return {};
}

// Checked here because icon_pixmaps turns a mismatched image into an empty list, which would blank
// the icon without an error. A 16 by 16 image needs 1024 bytes.
Status TrayIcon::set_icon(const shell::IconImage& icon) {
  if (icon.width == 0 || icon.height == 0 ||
      icon.rgba.size() != std::size_t{icon.width} * icon.height * 4)
    return fail("tray: the image's pixels do not match its size");
  // Converted before the lock is taken, so the bus thread waits only for the swap. Afterwards
  // pixmaps holds the old list, which is released below.
  GVariant* pixmaps = icon_pixmaps(icon);
  {
    std::lock_guard lock(dbus_->mutex);
    std::swap(dbus_->pixmaps, pixmaps);
  }
  g_variant_unref(pixmaps);
  dbus_->emit_item_signal("NewIcon");
  return {};
}

std::string TrayIcon::tooltip() const {
  std::lock_guard lock(dbus_->mutex);
  return dbus_->tooltip;
}

std::string TrayIcon::bus_name() const {
  return dbus_->connection ? g_dbus_connection_get_unique_name(dbus_->connection) : "";
}

bool TrayIcon::on_bus() const {
  return dbus_->connection != nullptr;
}

unsigned TrayIcon::registrations() const {
  return dbus_->registrations.load();
}

// --- registry ---
namespace {

// The state's address serves only as an identity. std::less<> allows lookup by string_view without
// building a string.
struct Registry {
  std::mutex mutex;
  std::map<const shell::AppState*, std::map<std::string, std::shared_ptr<TrayIcon>, std::less<>>>
      icons;
};

Registry& registry() {
  // Never destroyed: the detached blink thread may look up while the process ends.
  static Registry* r = new Registry;
  return *r;
}

}  // namespace

Result<std::shared_ptr<TrayIcon>> build_tray_icon(shell::App app, TrayIconSettings settings,
                                                  std::string bus_address) {
  // Taken before app is moved into the icon.
  const shell::AppState* key = &app.inner();
  // An early answer that saves opening a connection. The lock is released in between, so the
  // emplace below decides when two callers use the same id.
  if (find_tray_icon(app, settings.id)) return fail("tray: icon " + settings.id + " exists");
  auto icon = KESTU_TRY(TrayIcon::create(std::move(app), std::move(settings), bus_address));
  std::lock_guard lock(registry().mutex);
  auto [it, added] = registry().icons[key].emplace(icon->id(), icon);
  if (!added) return fail("tray: icon " + icon->id() + " exists");
  return icon;
}

std::shared_ptr<TrayIcon> find_tray_icon(const shell::App& app, std::string_view id) {
  std::lock_guard lock(registry().mutex);
  auto app_icons = registry().icons.find(&app.inner());
  if (app_icons == registry().icons.end()) return nullptr;
  auto icon = app_icons->second.find(id);
  return icon == app_icons->second.end() ? nullptr : icon->second;
}

void remove_tray_icons(const shell::App& app) {
  // Declared outside the block so that it outlives the lock.
  std::map<std::string, std::shared_ptr<TrayIcon>, std::less<>> gone;
  {
    std::lock_guard lock(registry().mutex);
    auto node = registry().icons.extract(&app.inner());
    if (!node.empty()) gone = std::move(node.mapped());
  }
  // Destroyed outside the lock: each joins its bus thread.
}

}  // namespace kestu::tray
