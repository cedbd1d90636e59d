/*
 * Puts a tray icon and its menu on the session bus as two exported objects and announces the icon
 * to each panel that appears. Calls and property reads arrive on the bus thread, are looked up by
 * name in constant tables and answered from the fields of one TrayDbusObject. Its mutex guards the
 * fields that other threads may change; the owner's callbacks run after it is released.
 * export_objects has to succeed before a panel can see the icon, and stop() takes everything down
 * on the bus thread before the destructor releases the connection, loop and context.
 */
#include "tray/tray_dbus.h"

#include <array>
#include <string_view>

#include "base/callback_guard.h"

namespace kestu::tray {
namespace {

// GDBus checks incoming calls against this description before a handler runs, so the handlers
// unpack their arguments without testing types. A method, property or signature changed here must
// be changed in the tables below too, and the other way round.
constexpr const char* kIntrospection = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
  </interface>
  <interface name="com.canonical.dbusmenu">
    <method name="GetLayout">
      <arg name="parentId" type="i" direction="in"/><arg name="recursionDepth" type="i" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="revision" type="u" direction="out"/><arg name="layout" type="(ia{sv}av)" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg name="ids" type="ai" direction="in"/><arg name="propertyNames" type="as" direction="in"/>
      <arg name="properties" type="a(ia{sv})" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg name="id" type="i" direction="in"/><arg name="name" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="Event">
      <arg name="id" type="i" direction="in"/><arg name="eventId" type="s" direction="in"/>
      <arg name="data" type="v" direction="in"/><arg name="timestamp" type="u" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg name="events" type="a(isvu)" direction="in"/><arg name="idErrors" type="ai" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg name="id" type="i" direction="in"/><arg name="needUpdate" type="b" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="updatesNeeded" type="ai" direction="out"/><arg name="idErrors" type="ai" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg name="updatedProps" type="a(ia{sv})"/><arg name="removedProps" type="a(ias)"/>
    </signal>
    <signal name="LayoutUpdated"><arg name="revision" type="u"/><arg name="parent" type="i"/></signal>
    <signal name="ItemActivationRequested"><arg name="id" type="i"/><arg name="timestamp" type="u"/></signal>
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
  </interface>
</node>)xml";

// XML that does not parse gives null, which is kept as well; export_objects turns it into a
// failure.
GDBusNodeInfo* node_info() {
  // Parsed once, never freed: every icon's registrations point into it.
  static GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  return info;
}

// Floating, like other new variants: whoever puts it in a container or returns it to GDBus takes
// it over.
GVariant* empty_pixmaps() {
  return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
}

// --- org.kde.StatusNotifierItem ---

using ItemGetter = GVariant* (*)(const TrayDbusObject&);
struct ItemProperty {
  std::string_view name;
  ItemGetter get;  // called with the object's mutex held
};

// GDBus takes over one reference from each getter: a new variant is floating and is simply
// consumed, while the stored pixmaps need an extra reference or the first read would use up the
// object's own. The array size must follow the number of rows, because a row left over would have
// an empty name and a null getter.
constexpr std::array<ItemProperty, 15> kItemProperties = {{
    {"Category", [](const TrayDbusObject&) { return g_variant_new_string("Communications"); }},
    {"Id", [](const TrayDbusObject& o) { return g_variant_new_string(o.id.c_str()); }},
    {"Title", [](const TrayDbusObject& o) { return g_variant_new_string(o.title.c_str()); }},
    {"Status", [](const TrayDbusObject&) { return g_variant_new_string("Active"); }},
    {"WindowId", [](const TrayDbusObject&) { return g_variant_new_int32(0); }},
    {"IconName", [](const TrayDbusObject&) { return g_variant_new_string(""); }},
    {"IconPixmap", [](const TrayDbusObject& o) { return g_variant_ref(o.pixmaps); }},
    {"OverlayIconName", [](const TrayDbusObject&) { return g_variant_new_string(""); }},
    {"OverlayIconPixmap", [](const TrayDbusObject&) { return empty_pixmaps(); }},
    {"AttentionIconName", [](const TrayDbusObject&) { return g_variant_new_string(""); }},
    {"AttentionIconPixmap", [](const TrayDbusObject&) { return empty_pixmaps(); }},
    {"AttentionMovieName", [](const TrayDbusObject&) { return g_variant_new_string(""); }},
    {"ToolTip",
     [](const TrayDbusObject& o) {
       return g_variant_new("(s@a(iiay)ss)", "", empty_pixmaps(), o.tooltip.c_str(), "");
     }},
    {"ItemIsMenu", [](const TrayDbusObject& o) { return g_variant_new_boolean(o.item_is_menu); }},
    {"Menu", [](const TrayDbusObject&) { return g_variant_new_object_path(kMenuPath); }},
}};

// The panel reports clicks as activations: each becomes the released click
// of its button. Scrolling means nothing to this icon.
struct ItemMethod {
  std::string_view name;
  // When false, the call is acknowledged but raises no event.
  bool is_click;
  MouseButton button;
};
constexpr std::array<ItemMethod, 4> kItemMethods = {{
    {"Activate", true, MouseButton::Left},
    {"ContextMenu", true, MouseButton::Right},
    {"SecondaryActivate", true, MouseButton::Middle},
    {"Scroll", false, MouseButton::Left},
}};

void run_item_method(TrayDbusObject* self, const gchar* method, GVariant* parameters,
                     GDBusMethodInvocation* invocation) {
  for (const auto& row : kItemMethods) {
    if (row.name != method) continue;
    if (row.is_click) {
      gint32 x = 0, y = 0;
      g_variant_get(parameters, "(ii)", &x, &y);
      TrayIconEvent event;
      event.kind = TrayEventKind::Click;
      event.button = row.button;
      event.state = ButtonState::Up;
      {
        // The lock covers just the copy of the id. The callback below runs without it, so the
        // owner's code can take the mutex itself and does not hold up other threads.
        std::lock_guard lock(self->mutex);
        event.id = self->id;
      }
      event.position = {x, y};
      // The callback is read without the mutex, so it has to be set before the objects are
      // exported and left alone afterwards.
      if (self->on_icon_event) self->on_icon_event(std::move(event));
    }
    // The reply comes after the callback. If the callback throws, the invocation is still
    // unanswered and return_failure can give it its one answer. A null value stands for an empty
    // reply.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    return;
  }
  // Reached when no row of the table bears the name.
  g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod",
                                             method);
}

// The handlers below are where the bus thread's loop calls in: a throw ends
// there, as an error for the caller.
void return_failure(GDBusMethodInvocation* invocation, const char* what) {
  g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed", what);
}

void item_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                      const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                      gpointer user_data) {
  auto* self = static_cast<TrayDbusObject*>(user_data);
  guarded(
      "tray item call", [&] { run_item_method(self, method, parameters, invocation); },
      [&](const char* what) { return_failure(invocation, what); });
}

// GDBus expects either a value or a set error. The getter runs under the mutex, so a value is not
// read halfway through a change by another thread.
GVariant* item_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                            const gchar* name, GError** error, gpointer user_data) {
  auto* self = static_cast<TrayDbusObject*>(user_data);
  GVariant* value = nullptr;
  // Set before the getter runs, so that a getter that throws is not also reported as an unknown
  // property.
  bool found = false;
  guarded(
      "tray item property",
      [&] {
        for (const auto& row : kItemProperties) {
          if (row.name != name) continue;
          found = true;
          std::lock_guard lock(self->mutex);
          value = row.get(*self);
          return;
        }
      },
      [&](const char* what) { g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_FAILED, "%s", what); });
  // The error may already be filled in by the failure handler above, and a GError must not be set
  // twice.
  if (!found && !value && !*error)
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", name);
  return value;
}

// There is no setter, since the description declares each property read-only.
constexpr GDBusInterfaceVTable kItemVtable = {item_method_call, item_get_property, nullptr, {}};

// --- com.canonical.dbusmenu ---
// Item 0 is the root; item n (from 1) is the menu's item n - 1.

bool item_exists(const TrayDbusObject& o, gint32 id) {
  // The upper bound is inclusive because ids start at 1 for real items. With three items, ids 0 to
  // 3 exist and 4 does not; a negative id is refused before the cast could turn it into a huge
  // number.
  return id >= 0 && static_cast<std::size_t>(id) <= o.menu.items.size();
}

// A null list also means no filter; GetProperty uses that to get the full set and pick from it.
bool wanted(GVariant* names, const char* name) {
  if (!names || g_variant_n_children(names) == 0) return true;  // empty list: all
  // The array is new but its strings still belong to names, so the array alone is freed.
  const gchar** list = g_variant_get_strv(names, nullptr);
  bool found = false;
  for (const gchar** n = list; *n; ++n) found = found || g_strcmp0(*n, name) == 0;
  g_free(list);
  return found;
}

// The caller holds the mutex and has checked the id with item_exists; the index below is not
// checked again. The result is floating.
GVariant* menu_item_properties(const TrayDbusObject& o, gint32 id, GVariant* names) {
  GVariantBuilder props;
  g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
  // Takes over value in both cases. The builder consumes a floating value it is given; one that
  // was filtered out has to be sunk and released here, or it would leak.
  auto add = [&](const char* name, GVariant* value) {
    if (wanted(names, name))
      g_variant_builder_add(&props, "{sv}", name, value);
    else
      g_variant_unref(g_variant_ref_sink(value));
  };
  // The root has no label of its own. This property tells the panel that the item has children to
  // show.
  if (id == 0) {
    add("children-display", g_variant_new_string("submenu"));
  } else {
    const auto& item = o.menu.items[static_cast<std::size_t>(id - 1)];
    add("label", g_variant_new_string(item.text.c_str()));
    add("enabled", g_variant_new_boolean(item.enabled));
    add("visible", g_variant_new_boolean(true));
  }
  return g_variant_builder_end(&props);
}

// Builds the layout of one item and, for the root, of its children; the caller holds the mutex and
// has checked the id. For a menu of two items, id 0 with depth 1 gives the root holding items 1
// and 2, each with an empty child list, while depth 0 gives the root alone.
GVariant* menu_layout(const TrayDbusObject& o, gint32 id, gint32 depth, GVariant* names) {
  GVariantBuilder children;
  g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
  // A depth of -1 asks for the whole tree, so the test is for non-zero and not for positive. Items
  // have no submenus, so the recursion ends after one level whatever the depth.
  if (id == 0 && depth != 0) {
    for (std::size_t i = 0; i < o.menu.items.size(); ++i)
      g_variant_builder_add(&children, "v",
                            menu_layout(o, static_cast<gint32>(i + 1), depth - 1, names));
  }
  return g_variant_new("(i@a{sv}@av)", id, menu_item_properties(o, id, names),
                       g_variant_builder_end(&children));
}

void return_unknown_item(GDBusMethodInvocation* invocation, gint32 id) {
  g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.InvalidArgs",
                                             ("no menu item " + std::to_string(id)).c_str());
}

// A "clicked" on one of the items: its text id to the owner. Other events
// (hovered, opened, closed) mean nothing here. False for an unknown item.
bool menu_event(TrayDbusObject& o, gint32 id, const gchar* event_id) {
  // A copy, because the menu may be replaced by another thread once the lock is gone.
  std::string item;
  {
    std::lock_guard lock(o.mutex);
    if (!item_exists(o, id)) return false;
    // Known item, but nothing to report: this counts as handled, so the caller gets no error.
    if (id == 0 || g_strcmp0(event_id, "clicked") != 0) return true;
    item = o.menu.items[static_cast<std::size_t>(id - 1)].id;
  }
  // Called without the mutex, for the same reasons as on_icon_event.
  if (o.on_menu_event) o.on_menu_event(MenuEvent{std::move(item)});
  return true;
}

using MenuMethod = void (*)(TrayDbusObject&, GVariant* parameters, GDBusMethodInvocation*);
struct MenuMethodRow {
  std::string_view name;
  MenuMethod run;
};

// The handlers take the object's mutex themselves where they need it, so menu_method_call must not
// hold it when it runs one. Each handler answers its invocation exactly once.
constexpr std::array<MenuMethodRow, 7> kMenuMethods = {{
    {"GetLayout",
     [](TrayDbusObject& o, GVariant* p, GDBusMethodInvocation* inv) {
       gint32 parent = 0, depth = 0;
       GVariant* names = nullptr;
       // The @ form hands over a new reference to the name list, which both ways out of this
       // handler release.
       g_variant_get(p, "(ii@as)", &parent, &depth, &names);
       std::unique_lock lock(o.mutex);
       if (!item_exists(o, parent)) {
         lock.unlock();
         g_variant_unref(names);
         return return_unknown_item(inv, parent);
       }
       GVariant* layout = menu_layout(o, parent, depth, names);
       // Revision and layout are read under one lock, so the panel gets the number that belongs to
       // this very layout. The new tuple consumes the floating layout, and the invocation consumes
       // the tuple.
       GVariant* reply = g_variant_new("(u@(ia{sv}av))", o.menu_revision, layout);
       lock.unlock();
       g_variant_unref(names);
       g_dbus_method_invocation_return_value(inv, reply);
     }},
    {"GetGroupProperties",
     [](TrayDbusObject& o, GVariant* p, GDBusMethodInvocation* inv) {
       GVariant* ids = nullptr;
       GVariant* names = nullptr;
       g_variant_get(p, "(@ai@as)", &ids, &names);
       GVariantBuilder out;
       g_variant_builder_init(&out, G_VARIANT_TYPE("a(ia{sv})"));
       {
         std::lock_guard lock(o.mutex);
         gsize n = 0;
         // The list points into ids, so ids may be released only after the loop. Unknown ids are
         // left out without an error: asking for 1 and 9 in a menu of two items returns the entry
         // for 1.
         const gint32* list =
             static_cast<const gint32*>(g_variant_get_fixed_array(ids, &n, sizeof(gint32)));
         for (gsize i = 0; i < n; ++i)
           if (item_exists(o, list[i]))
             g_variant_builder_add(&out, "(i@a{sv})", list[i],
                                   menu_item_properties(o, list[i], names));
       }
       g_variant_unref(ids);
       g_variant_unref(names);
       g_dbus_method_invocation_return_value(
           inv, g_variant_new("(@a(ia{sv}))", g_variant_builder_end(&out)));
     }},
    {"GetProperty",
     [](TrayDbusObject& o, GVariant* p, GDBusMethodInvocation* inv) {
       gint32 id = 0;
       const gchar* name = nullptr;
       g_variant_get(p, "(i&s)", &id, &name);
       GVariant* value = nullptr;
       {
         std::lock_guard lock(o.mutex);
         if (item_exists(o, id)) {
           GVariant* props = menu_item_properties(o, id, nullptr);
           // The lookup returns a reference of its own, so the property set can be released
           // straight away.
           value = g_variant_lookup_value(props, name, nullptr);
           g_variant_unref(g_variant_ref_sink(props));
         }
       }
       if (!value) return return_unknown_item(inv, id);
       g_dbus_method_invocation_return_value(inv, g_variant_new("(v)", value));
       // The reply tuple took its own reference to value, because value was not floating; this
       // drops the one from the lookup.
       g_variant_unref(value);
     }},
    {"Event",
     [](TrayDbusObject& o, GVariant* p, GDBusMethodInvocation* inv) {
       gint32 id = 0;
       const gchar* event_id = nullptr;
       GVariant* data = nullptr;
       guint32 timestamp = 0;
       g_variant_get(p, "(i&svu)", &id, &event_id, &data, &timestamp);
       // The event's data is not used, but unpacking made a new reference to it.
       g_variant_unref(data);
       if (!menu_event(o, id, event_id)) return return_unknown_item(inv, id);
       g_dbus_method_invocation_return_value(inv, nullptr);
     }},
    {"EventGroup",
     [](TrayDbusObject& o, GVariant* p, GDBusMethodInvocation* inv) {
       GVariantIter* events = nullptr;
       g_variant_get(p, "(a(isvu))", &events);
       GVariantBuilder errors;
       g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
       gint32 id = 0;
       const gchar* event_id = nullptr;
       GVariant* data = nullptr;
       guint32 timestamp = 0;
       // The loop form releases data from the previous pass by itself, and event_id is borrowed
       // from the current entry. Leaving the loop early would leave the last data unreleased. Ids
       // that menu_event does not know are collected for the reply, and the other events still
       // take effect.
       while (g_variant_iter_loop(events, "(i&svu)", &id, &event_id, &data, &timestamp))
         if (!menu_event(o, id, event_id)) g_variant_builder_add(&errors, "i", id);
       g_variant_iter_free(events);
       g_dbus_method_invocation_return_value(
           inv, g_variant_new("(@ai)", g_variant_builder_end(&errors)));
     }},
    {"AboutToShow",
     [](TrayDbusObject&, GVariant*, GDBusMethodInvocation* inv) {
       // No refresh is needed before the menu opens, as nothing is filled in at that moment.
       g_dbus_method_invocation_return_value(inv, g_variant_new("(b)", FALSE));
     }},
    {"AboutToShowGroup",
     [](TrayDbusObject&, GVariant*, GDBusMethodInvocation* inv) {
       // Both lists are empty: no item needs an update and no id is reported as wrong.
       g_dbus_method_invocation_return_value(
           inv, g_variant_new("(@ai@ai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0),
                              g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0)));
     }},
}};

using MenuGetter = GVariant* (*)();
struct MenuProperty {
  std::string_view name;
  MenuGetter get;
};
// These values are constants, so their getters need neither the object nor its mutex.
constexpr std::array<MenuProperty, 4> kMenuProperties = {{
    {"Version", [] { return g_variant_new_uint32(3); }},
    {"TextDirection", [] { return g_variant_new_string("ltr"); }},
    {"Status", [] { return g_variant_new_string("normal"); }},
    {"IconThemePath", [] { return g_variant_new_strv(nullptr, 0); }},
}};

void menu_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                      const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                      gpointer user_data) {
  auto* self = static_cast<TrayDbusObject*>(user_data);
  guarded(
      "tray menu call",
      [&] {
        for (const auto& row : kMenuMethods)
          if (row.name == method) return row.run(*self, parameters, invocation);
        g_dbus_method_invocation_return_dbus_error(
            invocation, "org.freedesktop.DBus.Error.UnknownMethod", method);
      },
      [&](const char* what) { return_failure(invocation, what); });
}

GVariant* menu_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                            const gchar* name, GError** error, gpointer) {
  for (const auto& row : kMenuProperties)
    if (row.name == name) return row.get();
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", name);
  return nullptr;
}

constexpr GDBusInterfaceVTable kMenuVtable = {menu_method_call, menu_get_property, nullptr, {}};

// --- the watcher ---

void on_registered(GObject* source, GAsyncResult* result, gpointer user_data) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  // The object outlives every call: stop() runs on this thread after them.
  auto* self = static_cast<TrayDbusObject*>(user_data);
  if (reply) {
    // Counts the registrations a watcher accepted. A refusal or a timeout leaves the count as it
    // is, and the next owner of the name gets a call of its own.
    self->registrations.fetch_add(1);
    g_variant_unref(reply);
  }
  g_clear_error(&error);
}

// Each new owner of the watcher's name is a panel that has not seen the item.
void on_watcher_appeared(GDBusConnection* connection, const gchar*, const gchar* owner,
                         gpointer user_data) {
  // The call goes to the owner's unique name, so it reaches the very panel that appeared even if
  // the well-known name changes hands meanwhile. The argument is this connection's unique name,
  // which tells the panel where to find the item.
  g_dbus_connection_call(connection, owner, kWatcherPath, kWatcherName,
                         "RegisterStatusNotifierItem",
                         g_variant_new("(s)", g_dbus_connection_get_unique_name(connection)),
                         nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, on_registered, user_data);
}

}  // namespace

// Returns a list with one image, or an empty list when a side is zero or the buffer's size does
// not fit the dimensions. The caller owns the reference.
GVariant* icon_pixmaps(const shell::IconImage& icon) {
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("a(iiay)"));
  // Widened before multiplying, so that the product is computed in size_t.
  const std::size_t pixels = std::size_t{icon.width} * icon.height;
  if (icon.width > 0 && icon.height > 0 && icon.rgba.size() == pixels * 4) {
    // RGBA to ARGB: the same bytes rotated, which is ARGB32 in network order.
    std::vector<std::uint8_t> argb(icon.rgba.size());
    // A pixel stored as 10 20 30 255 becomes 255 10 20 30: alpha moves to the front and the
    // colours keep their order.
    for (std::size_t i = 0; i < pixels; ++i) {
      argb[i * 4 + 0] = icon.rgba[i * 4 + 3];
      argb[i * 4 + 1] = icon.rgba[i * 4 + 0];
      argb[i * 4 + 2] = icon.rgba[i * 4 + 1];
      argb[i * 4 + 3] = icon.rgba[i * 4 + 2];
    }
    // GLib copies the bytes, so the local buffer may end with this block.
    GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
    g_variant_builder_add(&list, "(ii@ay)", static_cast<gint32>(icon.width),
                          static_cast<gint32>(icon.height), bytes);
  }
  // Sinking turns the floating result into a full reference, which the object can keep while each
  // read of IconPixmap adds and gives away another.
  return g_variant_ref_sink(g_variant_builder_end(&list));
}

// Registers the item, then the menu, then the watch, each step only if the one before succeeded.
// The watch comes last because its handler announces the item to a panel, which may at once ask
// both objects. It also fires for a watcher that is already running, so the order in which panel
// and program start does not matter.
Status TrayDbusObject::export_objects() {
  GDBusNodeInfo* info = node_info();
  if (!info) return fail("tray: invalid D-Bus interface description");
  // Calls for these objects and the name watch are served on the bus thread.
  g_main_context_push_thread_default(context);
  GError* error = nullptr;
  item_registration = g_dbus_connection_register_object(
      connection, kItemPath, g_dbus_node_info_lookup_interface(info, kItemInterface), &kItemVtable,
      this, nullptr, &error);
  if (item_registration)
    menu_registration = g_dbus_connection_register_object(
        connection, kMenuPath, g_dbus_node_info_lookup_interface(info, kMenuInterface),
        &kMenuVtable, this, nullptr, &error);
  if (menu_registration)
    watch = g_bus_watch_name_on_connection(connection, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                           on_watcher_appeared, nullptr, this, nullptr);
  g_main_context_pop_thread_default(context);
  // The menu is tried only after the item succeeded, so this one test covers a failure of either,
  // relying on the id being 0 until then.
  if (!menu_registration) {
    std::string text =
        std::string("tray: cannot export the icon: ") + (error ? error->message : "unknown error");
    g_clear_error(&error);
    return fail(std::move(text));
  }
  return {};
}

// A null destination sends the signal to whoever listens. args must match the signal's declared
// arguments and is null for signals that have none.
void TrayDbusObject::emit_item_signal(const char* name, GVariant* args) {
  if (connection)
    g_dbus_connection_emit_signal(connection, nullptr, kItemPath, kItemInterface, name, args,
                                  nullptr);
}

// Must be called from a thread other than the bus thread, because it waits for that thread to end.
// A thread that was not started or has already been joined makes it return at once, so the
// destructor can call it again after an explicit stop.
void TrayDbusObject::stop() {
  if (!thread.joinable()) return;
  // Runs the teardown on the bus thread, where the handlers run too, so no handler can be in the
  // middle of its work while its registration is removed.
  g_main_context_invoke(
      context,
      [](gpointer data) -> gboolean {
        auto* self = static_cast<TrayDbusObject*>(data);
        // The watch goes first so that no panel is told about an item that is being withdrawn. Ids
        // of 0 were not registered and are skipped.
        if (self->watch) g_bus_unwatch_name(self->watch);
        if (self->menu_registration)
          g_dbus_connection_unregister_object(self->connection, self->menu_registration);
        if (self->item_registration)
          g_dbus_connection_unregister_object(self->connection, self->item_registration);
        self->watch = self->menu_registration = self->item_registration = 0;
        // Quitting comes last; once the loop returns, the thread can finish and the join below
        // completes.
        g_main_loop_quit(self->loop);
        return G_SOURCE_REMOVE;
      },
      this);
  thread.join();
}

TrayDbusObject::~TrayDbusObject() {
  // The bus thread uses the connection, loop and context, so it has to be gone before any of them
  // is released.
  stop();
  if (connection) {
    g_dbus_connection_close_sync(connection, nullptr, nullptr);
    g_object_unref(connection);
  }
  if (loop) g_main_loop_unref(loop);
  if (context) g_main_context_unref(context);
  if (pixmaps) g_variant_unref(pixmaps);
}

}  // namespace kestu::tray
