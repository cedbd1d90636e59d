/*
 * Builds one top-level GTK window filled by a WebKit view and turns GTK and WebKit signals into
 * the shell's window events. create() checks its input and hands over to build(), which sets up
 * context, scheme, bridge, view, window and signal handlers before the first page load. The Status
 * and Result operations first ask usable(), which fails off the main thread or once the window is
 * gone. A close asks the event hook first, then posts the destruction to MainQueue. GTK's destroy
 * signal then leads through forget_widgets(), which clears the widget pointers, to the Destroyed
 * event.
 */
#include "shell/backends/gtk/gtk_window.h"

#include <utility>

#include "shell/backends/gtk/automation.h"
#include "shell/backends/gtk/compat.h"
#include "shell/backends/gtk/gtk_monitors.h"
#include "shell/backends/gtk/main_queue.h"
#include "shell/backends/gtk/scheme_handler.h"
#include "shell/bridge/bridge_scripts.h"
#include "shell/webview_setup.h"

namespace kestu::shell::gtk {

// Construction has two steps because build() connects handlers that use weak_from_this(), and that
// only finds an owner once a shared_ptr holds the object.
Result<std::shared_ptr<GtkShellWindow>> GtkShellWindow::create(const WindowConfig& config,
                                                               WebViewSetup setup,
                                                               GdkPixbuf* icon,
                                                               const WebStorage& storage) {
  if (!MainQueue::instance()->on_main_thread()) {
    return fail("windows can only be created on the main thread");
  }
  // Checked before setup is moved away and before any widget exists, so a failure here leaves
  // nothing to undo.
  if (setup.scheme.empty()) return fail("window " + config.label + ": no custom scheme");
  // The constructor is private, so std::make_shared could not reach it.
  std::shared_ptr<GtkShellWindow> window(new GtkShellWindow(config.label, std::move(setup)));
  window->build(config, icon, storage);
  return window;
}

GtkShellWindow::GtkShellWindow(std::string label, WebViewSetup setup)
    : label_(std::move(label)), setup_(std::move(setup)) {}

// Finds live widgets only when the last reference goes before GTK's destroy signal has run. The
// handlers are disconnected first, so gtk_widget_destroy() cannot call on_destroy() on an object
// already being torn down, and no Destroyed event is raised on this path. The widget pointer is
// saved beforehand because forget_widgets() sets window_ to null.
GtkShellWindow::~GtkShellWindow() {
  if (!window_) return;
  GtkWidget* widget = GTK_WIDGET(window_);
  forget_widgets();
  gtk_widget_destroy(widget);
}

// The order matters: a view takes its context, content manager and automation flag only at
// construction, so these are prepared before it, and the page is loaded last, when the handlers
// are connected.
void GtkShellWindow::build(const WindowConfig& config, GdkPixbuf* icon,
                           const WebStorage& storage) {
  context_ = new_web_context(storage);
  Automation& automation = Automation::instance();
  automation.prepare_context(context_);
  // Registered on the context before any view uses it, so the first load can already be answered
  // through setup_.serve.
  register_scheme(context_, setup_.scheme, setup_.serve);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // The shell may leave the relay to the backend: it is the same for every page.
  const std::string relay = setup_.isolated_world_script.empty()
                                ? relay_with_key(isolated_relay_script(), setup_.invoke_key)
                                : setup_.isolated_world_script;
  // The bridge receives the content manager before the view exists, so what it installs there is
  // in place for the first page.
  bridge_ = std::make_unique<BridgeChannel>(content, setup_.script_origins,
                                            setup_.main_world_script, relay, setup_.on_message);
  view_ = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager", content,
                   "is-controlled-by-automation", automation.active(), nullptr));
  // Drops the reference made by webkit_user_content_manager_new(); the view holds its own.
  g_object_unref(content);

  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, config.title.c_str());
  gtk_window_set_default_size(window_, config.width, config.height);
  GdkGeometry geometry{};
  int hints = 0;
  // One given bound is enough to set the hint, and the absent one becomes 0, which is no limit: a
  // min_width of 400 alone gives a minimum of 400 by 0.
  if (config.min_width || config.min_height) {
    geometry.min_width = config.min_width.value_or(0);
    geometry.min_height = config.min_height.value_or(0);
    hints |= GDK_HINT_MIN_SIZE;
  }
  // An absent maximum becomes G_MAXSHORT, 32767, since 0 would be taken as a real bound: a
  // max_width of 1200 alone gives 1200 by 32767.
  if (config.max_width || config.max_height) {
    geometry.max_width = config.max_width.value_or(G_MAXSHORT);
    geometry.max_height = config.max_height.value_or(G_MAXSHORT);
    hints |= GDK_HINT_MAX_SIZE;
  }
  // GTK reads only the geometry fields whose flag is in hints, so the zeroed rest of the structure
  // has no effect.
  if (hints) gtk_window_set_geometry_hints(window_, nullptr, &geometry, GdkWindowHints(hints));
  gtk_window_set_decorated(window_, config.decorations);
  gtk_window_set_resizable(window_, config.resizable);
  gtk_window_set_deletable(window_, config.closable);
  gtk_window_set_skip_taskbar_hint(window_, config.skip_taskbar);
  gtk_window_set_keep_above(window_, config.always_on_top);
  maximizable_ = config.maximizable;
  minimizable_ = config.minimizable;
  // This copy is what is_always_on_top() answers from.
  always_on_top_ = config.always_on_top;
  gtk_window_set_focus_on_map(window_, config.focus);
  // config.focus decides only whether the window asks for focus when it appears; it can still
  // receive focus later, by a click or through set_focus().
  gtk_window_set_accept_focus(window_, TRUE);
  if (config.center) gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  // Both states may be asked for before the window is shown; GTK remembers them and applies them
  // when it is mapped.
  if (config.maximized) gtk_window_maximize(window_);
  if (config.fullscreen) gtk_window_fullscreen(window_);
  set_icon(icon);

  // The new view has a floating reference, which the container takes over. The window therefore
  // owns the view, and destroying the window destroys both.
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  // Showing the window does not show its children, so the view needs its own call, even when the
  // window itself stays hidden.
  gtk_widget_show(GTK_WIDGET(view_));
  gtk_widget_add_events(GTK_WIDGET(window_), GDK_STRUCTURE_MASK | GDK_FOCUS_CHANGE_MASK);

  // The handlers receive this as a plain pointer that holds no reference. forget_widgets() finds
  // them by that same pointer, so a handler connected with other data would escape the disconnect.
  g_signal_connect(window_, "delete-event", G_CALLBACK(&GtkShellWindow::on_delete), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(&GtkShellWindow::on_configure), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(&GtkShellWindow::on_focus_in), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(&GtkShellWindow::on_state), this);
  g_signal_connect(window_, "notify::scale-factor", G_CALLBACK(&GtkShellWindow::on_scale), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(&GtkShellWindow::on_destroy), this);
  // Presses are noted before the edge resizer sees them; it takes only those
  // inside the resize border.
  g_signal_connect(view_, "button-press-event", G_CALLBACK(&GtkShellWindow::on_press), this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(&GtkShellWindow::on_decide_policy), this);
  g_signal_connect(view_, "create", G_CALLBACK(&GtkShellWindow::on_create), this);
  resizer_ = std::make_unique<EdgeResizer>(window_, GTK_WIDGET(view_));

  if (automation.active()) {
    // A close from the driver goes straight to destroy_later(), with no CloseRequested event and
    // no way for the hook to prevent it. The window_ test matters because destroy_later() takes a
    // reference on the widget and needs a live one.
    automation.offer_view(view_, [this] {
      if (window_) destroy_later();
    });
  }

  // Runs for a window that starts hidden too, so the page is loading before show() is called.
  webkit_web_view_load_uri(view_, setup_.start_url.c_str());
  if (config.visible) gtk_widget_show(GTK_WIDGET(window_));
}

// A null icon leaves the present one in place, and a destroyed window is passed over without an
// error.
void GtkShellWindow::set_icon(GdkPixbuf* icon) {
  if (window_ && icon) gtk_window_set_icon(window_, icon);
}

// The thread is tested first, so window_, which the main thread changes, is not read from another
// thread.
Status GtkShellWindow::usable() const {
  if (!MainQueue::instance()->on_main_thread()) {
    return fail("window " + label_ + ": operations must run on the main thread");
  }
  if (!window_) return fail("window " + label_ + " is already destroyed");
  return {};
}

// There is no Status to carry an error, so a destroyed window and a view without an address both
// give an empty string.
std::string GtkShellWindow::url() const {
  if (!view_) return {};
  const char* uri = webkit_web_view_get_uri(view_);
  return uri ? uri : "";
}

Status GtkShellWindow::show() {
  KESTU_TRY_VOID(usable());
  gtk_widget_show(GTK_WIDGET(window_));
  return {};
}

Status GtkShellWindow::hide() {
  KESTU_TRY_VOID(usable());
  gtk_widget_hide(GTK_WIDGET(window_));
  return {};
}

Status GtkShellWindow::unminimize() {
  KESTU_TRY_VOID(usable());
  gtk_window_deiconify(window_);
  return {};
}

Status GtkShellWindow::minimize() {
  KESTU_TRY_VOID(usable());
  gtk_window_iconify(window_);
  return {};
}

// Presenting also shows a hidden window and restores a minimized one. Window managers weigh the
// time of the user's last action before granting focus, so the time noted by on_press() is passed
// along.
Status GtkShellWindow::set_focus() {
  KESTU_TRY_VOID(usable());
  gtk_window_present_with_time(window_, event_time_or(last_input_time_));
  return {};
}

Status GtkShellWindow::toggle_maximize() {
  KESTU_TRY_VOID(usable());
  if (gtk_window_is_maximized(window_)) {
    gtk_window_unmaximize(window_);
  } else {
    gtk_window_maximize(window_);
  }
  return {};
}

// The window manager carries out the move and wants the button, root coordinates and time of the
// press that began it. That event is over by the time this is called, so the copy kept by
// on_press() supplies them. The casts drop fractions: 812.7 becomes 812.
Status GtkShellWindow::start_dragging() {
  KESTU_TRY_VOID(usable());
  if (!last_press_) return fail("window " + label_ + ": no pointer press to drag from");
  const GdkEventButton& press = last_press_->button;
  gtk_window_begin_move_drag(window_, static_cast<gint>(press.button),
                             static_cast<gint>(press.x_root), static_cast<gint>(press.y_root),
                             press.time);
  return {};
}

// Success does not mean the window is gone: the hook may have prevented the close, and otherwise
// the destruction is only posted, so the window is still there on return.
Status GtkShellWindow::close() {
  KESTU_TRY_VOID(usable());
  if (raise_close_requested()) destroy_later();
  return {};
}

// This is a request that the window manager may ignore; a move that does happen comes back through
// on_configure().
Status GtkShellWindow::set_position(Position position) {
  KESTU_TRY_VOID(usable());
  gtk_window_move(window_, position.x, position.y);
  return {};
}

// An empty kind withdraws the request.
Status GtkShellWindow::request_user_attention(std::optional<AttentionKind> kind) {
  KESTU_TRY_VOID(usable());
  // X11 knows one urgency hint; both kinds set it.
  gtk_window_set_urgency_hint(window_, kind.has_value());
  return {};
}

// Tells whether the window has been shown rather than whether it can be seen: a minimized window
// still counts as visible.
Result<bool> GtkShellWindow::is_visible() const {
  KESTU_TRY_VOID(usable());
  return static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(window_)));
}

Result<bool> GtkShellWindow::is_focused() const {
  KESTU_TRY_VOID(usable());
  return static_cast<bool>(gtk_window_is_active(window_));
}

Result<bool> GtkShellWindow::is_maximized() const {
  KESTU_TRY_VOID(usable());
  return static_cast<bool>(gtk_window_is_maximized(window_));
}

// GTK 3 has no getter for this, so the answer comes from the last window-state event. Right after
// minimize() it can still be false, until that event has been handled.
Result<bool> GtkShellWindow::is_minimized() const {
  KESTU_TRY_VOID(usable());
  return (state_ & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

// Tests its own bit of the same mask, so a fullscreen window that is minimized answers true here
// and in is_minimized().
Result<bool> GtkShellWindow::is_fullscreen() const {
  KESTU_TRY_VOID(usable());
  return (state_ & GDK_WINDOW_STATE_FULLSCREEN) != 0;
}

Result<bool> GtkShellWindow::is_decorated() const {
  KESTU_TRY_VOID(usable());
  return static_cast<bool>(gtk_window_get_decorated(window_));
}

// The frame extents include the window manager's border and title bar. Before the window is
// realized there is no GdkWindow to ask, and GTK's own idea of the position is used.
Result<Position> GtkShellWindow::outer_position() const {
  KESTU_TRY_VOID(usable());
  if (GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_))) {
    GdkRectangle frame{};
    gdk_window_get_frame_extents(gdk_window, &frame);
    return Position{frame.x, frame.y};
  }
  Position position;
  gtk_window_get_position(window_, &position.x, &position.y);
  return position;
}

Result<Size> GtkShellWindow::inner_size() const {
  KESTU_TRY_VOID(usable());
  Size size;
  gtk_window_get_size(window_, &size.width, &size.height);
  return size;
}

Result<Size> GtkShellWindow::outer_size() const {
  KESTU_TRY_VOID(usable());
  if (GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_))) {
    GdkRectangle frame{};
    gdk_window_get_frame_extents(gdk_window, &frame);
    return Size{frame.width, frame.height};
  }
  Size size;
  gtk_window_get_size(window_, &size.width, &size.height);
  return size;
}

// The origin is where the content starts, inside the frame. With a 30-pixel title bar drawn by the
// window manager and a frame top at y 100, outer_position() gives 100 and this gives 130.
Result<Position> GtkShellWindow::inner_position() const {
  KESTU_TRY_VOID(usable());
  Position position;
  if (GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_))) {
    gdk_window_get_origin(gdk_window, &position.x, &position.y);
  } else {
    gtk_window_get_position(window_, &position.x, &position.y);
  }
  return position;
}

// GTK 3 scales by whole numbers only, so the result is 1.0, 2.0 and so on.
Result<double> GtkShellWindow::scale_factor() const {
  KESTU_TRY_VOID(usable());
  return static_cast<double>(gtk_widget_get_scale_factor(GTK_WIDGET(window_)));
}

Result<bool> GtkShellWindow::is_resizable() const {
  KESTU_TRY_VOID(usable());
  return static_cast<bool>(gtk_window_get_resizable(window_));
}

Result<bool> GtkShellWindow::is_maximizable() const {
  KESTU_TRY_VOID(usable());
  return maximizable_;
}

Result<bool> GtkShellWindow::is_minimizable() const {
  KESTU_TRY_VOID(usable());
  return minimizable_;
}

Result<bool> GtkShellWindow::is_closable() const {
  KESTU_TRY_VOID(usable());
  return static_cast<bool>(gtk_window_get_deletable(window_));
}

Result<bool> GtkShellWindow::is_enabled() const {
  KESTU_TRY_VOID(usable());
  return static_cast<bool>(gtk_widget_get_sensitive(GTK_WIDGET(window_)));
}

Result<bool> GtkShellWindow::is_always_on_top() const {
  KESTU_TRY_VOID(usable());
  return always_on_top_;
}

Result<std::string> GtkShellWindow::title() const {
  KESTU_TRY_VOID(usable());
  const char* title = gtk_window_get_title(window_);
  return std::string(title ? title : "");
}

Result<std::optional<Theme>> GtkShellWindow::theme() const {
  KESTU_TRY_VOID(usable());
  return settings_theme(gtk_widget_get_settings(GTK_WIDGET(window_)));
}

Result<std::optional<Monitor>> GtkShellWindow::current_monitor() const {
  KESTU_TRY_VOID(usable());
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
  // Not yet shown: the monitor under its intended place.
  if (!gdk_window) {
    Position position;
    gtk_window_get_position(window_, &position.x, &position.y);
    return monitor_at_point(display, position);
  }
  return monitor_of(gdk_display_get_monitor_at_window(display, gdk_window));
}

Result<std::optional<Monitor>> GtkShellWindow::primary_monitor() const {
  KESTU_TRY_VOID(usable());
  return display_primary_monitor(gtk_widget_get_display(GTK_WIDGET(window_)));
}

Result<std::optional<Monitor>> GtkShellWindow::monitor_from_point(Position point) const {
  KESTU_TRY_VOID(usable());
  return monitor_at_point(gtk_widget_get_display(GTK_WIDGET(window_)), point);
}

Result<std::vector<Monitor>> GtkShellWindow::available_monitors() const {
  KESTU_TRY_VOID(usable());
  return display_monitors(gtk_widget_get_display(GTK_WIDGET(window_)));
}

// The coordinates count from the root window's origin, not from this window's corner. A display
// may have no seat, or a seat without a pointer, and both end in the error.
Result<Position> GtkShellWindow::cursor_position() const {
  KESTU_TRY_VOID(usable());
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return fail("window " + label_ + ": no pointer on this display");
  Position position;
  gdk_device_get_position(pointer, nullptr, &position.x, &position.y);
  return position;
}

Result<Position> GtkShellWindow::webview_position() const {
  KESTU_TRY_VOID(usable());
  Position position;
  // Before the first layout the view has no place yet: it will fill the window.
  if (!gtk_widget_translate_coordinates(GTK_WIDGET(view_), GTK_WIDGET(window_), 0, 0, &position.x,
                                        &position.y)) {
    position = Position{0, 0};
  }
  return position;
}

Result<Size> GtkShellWindow::webview_size() const {
  KESTU_TRY_VOID(usable());
  // An unrealized view has no meaningful allocation yet, so the size of the window it will fill
  // stands in.
  if (!gtk_widget_get_realized(GTK_WIDGET(view_))) return inner_size();
  return Size{gtk_widget_get_allocated_width(GTK_WIDGET(view_)),
              gtk_widget_get_allocated_height(GTK_WIDGET(view_))};
}

// Builds without KESTU_DEV_BUILD do nothing here and still report success.
Status GtkShellWindow::toggle_devtools() {
  KESTU_TRY_VOID(usable());
#ifdef KESTU_DEV_BUILD
  // Only where the view was made with developer extras; the shipped program
  // never turns them on.
  if (!webkit_settings_get_enable_developer_extras(webkit_web_view_get_settings(view_))) return {};
  WebKitWebInspector* inspector = webkit_web_view_get_inspector(view_);
  // The inspector has a view of its own only while it is open, which decides the direction of the
  // toggle.
  if (webkit_web_inspector_get_web_view(inspector)) {
    webkit_web_inspector_close(inspector);
  } else {
    webkit_web_inspector_show(inspector);
  }
#endif
  return {};
}

// Success means that the script was handed over; its result or exception is not reported here.
Status GtkShellWindow::eval(std::string script) {
  KESTU_TRY_VOID(usable());
  evaluate_script(view_, script);
  return {};
}

// The hook is stored in setup_, inside this object, so the object must outlive the call.
// weak_from_this() yields an empty pointer instead of throwing when no shared owner is left.
void GtkShellWindow::raise(WindowEventKind kind) {
  if (!setup_.on_window_event) return;
  // The hooks may drop the shell's last reference to this window.
  auto keep = weak_from_this().lock();
  WindowEvent event(kind);
  setup_.on_window_event(*this, event);
}

// Without a hook nobody can object, so the close goes ahead. Otherwise the hook marks the event it
// was given by reference, and the mark is read once it returns.
bool GtkShellWindow::raise_close_requested() {
  if (!setup_.on_window_event) return true;
  auto keep = weak_from_this().lock();
  WindowEvent event(WindowEventKind::CloseRequested);
  setup_.on_window_event(*this, event);
  return !event.close_prevented();
}

void GtkShellWindow::destroy_later() {
  // Not from inside the signal that asked for it (a bridge call, the driver's
  // close): the web view is still emitting.
  if (close_pending_) return;
  // Not reset afterwards, so repeated close requests post a single job.
  close_pending_ = true;
  std::weak_ptr<GtkShellWindow> weak = weak_from_this();
  GtkWidget* widget = GTK_WIDGET(window_);
  // The job holds the widget strongly but the window object weakly. The pointer stays valid until
  // the job runs, while a pending close does not keep the object alive.
  g_object_ref(widget);
  MainQueue::instance()->post([weak, widget] {
    // If the object went first, its destructor has already destroyed the widget, and only the
    // reference is left to drop. Otherwise self keeps the object alive while gtk_widget_destroy()
    // calls on_destroy() from inside this line.
    if (auto self = weak.lock(); self && self->window_) gtk_widget_destroy(widget);
    g_object_unref(widget);
  });
}

// Called from both the destructor and on_destroy(); whichever comes second finds window_ null and
// returns. Whatever refers to the widgets is released while their pointers are still set, and only
// then are the pointers cleared, after which usable() fails.
void GtkShellWindow::forget_widgets() {
  if (!window_) return;
  Automation::instance().withdraw_view(view_);
  resizer_.reset();
  g_signal_handlers_disconnect_by_data(view_, this);
  g_signal_handlers_disconnect_by_data(window_, this);
  bridge_.reset();
  if (last_press_) gdk_event_free(last_press_);
  last_press_ = nullptr;
  window_ = nullptr;
  view_ = nullptr;
  if (context_) g_object_unref(context_);
  context_ = nullptr;
}

// The window's close button takes the same path as close(): hook first, then a posted destruction.
gboolean GtkShellWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<GtkShellWindow*>(self);
  if (window->raise_close_requested()) window->destroy_later();
  return TRUE;  // GTK never destroys the window by itself
}

// GTK sends one event for moves and resizes alike, so comparing with the last values tells which
// happened. A first event of 800 by 600 at (0, 0) differs from the initial -1 values and raises
// both; a second at (40, 0) with the same size raises only Moved.
gboolean GtkShellWindow::on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self) {
  auto* window = static_cast<GtkShellWindow*>(self);
  const Size size{event->width, event->height};
  const Position position{event->x, event->y};
  const bool resized =
      size.width != window->last_size_.width || size.height != window->last_size_.height;
  const bool moved =
      position.x != window->last_position_.x || position.y != window->last_position_.y;
  // Stored before the hooks run, so an event arriving while one is running is compared with the
  // new values.
  window->last_size_ = size;
  window->last_position_ = position;
  if (resized) window->raise(WindowEventKind::Resized);
  if (moved && window->window_) window->raise(WindowEventKind::Moved);
  return FALSE;
}

gboolean GtkShellWindow::on_focus_in(GtkWidget*, GdkEventFocus*, gpointer self) {
  auto* window = static_cast<GtkShellWindow*>(self);
  // The user came: the request is answered. GTK leaves the hint set and
  // ignores setting it again, so without this only the first request of the
  // window's life would ever be seen.
  gtk_window_set_urgency_hint(window->window_, FALSE);
  window->raise(WindowEventKind::Focused);
  return FALSE;
}

// new_window_state is the complete mask, not just the changed bits, so it replaces the old one.
gboolean GtkShellWindow::on_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  static_cast<GtkShellWindow*>(self)->state_ = event->new_window_state;
  return FALSE;
}

gboolean GtkShellWindow::on_press(GtkWidget*, GdkEventButton* event, gpointer self) {
  auto* window = static_cast<GtkShellWindow*>(self);
  // Taken from double and triple presses too, unlike the copy below, which is made for plain
  // presses only.
  window->last_input_time_ = event->time;
  if (event->type == GDK_BUTTON_PRESS) {
    if (window->last_press_) gdk_event_free(window->last_press_);
    // GDK frees the event after the handlers have run, so a copy is kept. This object owns it and
    // frees it at the next press or in forget_widgets().
    window->last_press_ = gdk_event_copy(reinterpret_cast<GdkEvent*>(event));
  }
  // The press goes on to the edge resizer and the page.
  return FALSE;
}

// The program has one web view: what the page would open in a new window
// (a link or form aimed at one, window.open) never makes a second one; the
// address goes to the shell, which hands web addresses to the opener. Links
// and forms ask first (the new-window decision, ignored here); window.open
// asks for the view itself.
void GtkShellWindow::hand_over_new_window(WebKitNavigationAction* action) {
  WebKitURIRequest* request = action ? webkit_navigation_action_get_request(action) : nullptr;
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  // A missing or empty address is dropped: there is nothing to open.
  if (uri && *uri && setup_.on_new_window) setup_.on_new_window(uri);
}

// FALSE leaves every other kind of decision to WebKit's default handling; TRUE says that this one
// has been settled here.
gboolean GtkShellWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                          WebKitPolicyDecisionType type, gpointer self) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) return FALSE;
  static_cast<GtkShellWindow*>(self)->hand_over_new_window(
      webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

GtkWidget* GtkShellWindow::on_create(WebKitWebView*, WebKitNavigationAction* action,
                                     gpointer self) {
  static_cast<GtkShellWindow*>(self)->hand_over_new_window(action);
  // Null tells WebKit that no view was made, so the page gets no new window.
  return nullptr;
}

void GtkShellWindow::on_scale(GObject*, GParamSpec*, gpointer self) {
  static_cast<GtkShellWindow*>(self)->raise(WindowEventKind::ScaleFactorChanged);
}

// The pointers are cleared before the event is raised, so a hook that calls an operation on this
// window gets an error instead of reaching a dying widget. setup_ is left intact, which is why the
// hook can still be called; keep holds the object through both steps.
void GtkShellWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* window = static_cast<GtkShellWindow*>(self);
  auto keep = window->weak_from_this().lock();
  window->forget_widgets();
  window->raise(WindowEventKind::Destroyed);
}

}  // namespace kestu::shell::gtk
