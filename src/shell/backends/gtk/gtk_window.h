// One top-level GTK window holding one WebKit web view with the same label,
// its own web context, the custom scheme and the bridge.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "shell/backend.h"
#include "shell/backends/gtk/bridge_channel.h"
#include "shell/backends/gtk/edge_resize.h"
#include "shell/backends/gtk/web_storage.h"
#include "shell/window.h"

namespace kestu::shell::gtk {

// Owned through shared_ptr, while GTK owns the widgets, so the object can outlive its window. A
// null window_ marks that state: operations then fail, but the object itself can still be held and
// asked for its label.
class GtkShellWindow final : public Window, public std::enable_shared_from_this<GtkShellWindow> {
 public:
  // Main thread only. `icon` may be null.
  static Result<std::shared_ptr<GtkShellWindow>> create(const WindowConfig& config,
                                                        WebViewSetup setup, GdkPixbuf* icon,
                                                        const WebStorage& storage);
  ~GtkShellWindow() override;
  // Signal handlers hold this object's address, so it can be neither copied nor moved.
  GtkShellWindow(const GtkShellWindow&) = delete;
  GtkShellWindow& operator=(const GtkShellWindow&) = delete;

  // Works after the window is destroyed too, since it touches no widget.
  const std::string& label() const override { return label_; }
  bool is_webview_window() const override { return true; }
  std::string url() const override;

  Status show() override;
  Status hide() override;
  Status unminimize() override;
  Status minimize() override;
  Status set_focus() override;
  Status toggle_maximize() override;
  Status start_dragging() override;
  Status close() override;
  Status set_position(Position) override;
  Status request_user_attention(std::optional<AttentionKind>) override;

  Result<bool> is_visible() const override;
  Result<bool> is_focused() const override;
  Result<bool> is_maximized() const override;
  Result<bool> is_minimized() const override;
  Result<bool> is_fullscreen() const override;
  Result<bool> is_decorated() const override;
  Result<Position> outer_position() const override;
  Result<Size> inner_size() const override;
  Result<Size> outer_size() const override;
  Result<Position> inner_position() const override;
  Result<double> scale_factor() const override;
  Result<bool> is_resizable() const override;
  Result<bool> is_maximizable() const override;
  Result<bool> is_minimizable() const override;
  Result<bool> is_closable() const override;
  Result<bool> is_enabled() const override;
  Result<bool> is_always_on_top() const override;
  Result<std::string> title() const override;
  Result<std::optional<Theme>> theme() const override;
  Result<std::optional<Monitor>> current_monitor() const override;
  Result<std::optional<Monitor>> primary_monitor() const override;
  Result<std::optional<Monitor>> monitor_from_point(Position point) const override;
  Result<std::vector<Monitor>> available_monitors() const override;
  Result<Position> cursor_position() const override;
  Result<Position> webview_position() const override;
  Result<Size> webview_size() const override;
  Status toggle_devtools() override;

  Status eval(std::string script) override;

  void set_icon(GdkPixbuf* icon);
  // Both pointers are borrowed and become null once the window is destroyed; a caller that keeps
  // one must take its own reference.
  GtkWindow* gtk_window() const { return window_; }
  WebKitWebView* web_view() const { return view_; }

 private:
  // Only stores its arguments; the object has no window until build() has run.
  GtkShellWindow(std::string label, WebViewSetup setup);
  void build(const WindowConfig& config, GdkPixbuf* icon, const WebStorage& storage);
  Status usable() const;  // main thread and not yet destroyed
  void raise(WindowEventKind kind);
  bool raise_close_requested();  // true when the close may go ahead
  // Needs a live window_, because it takes a reference on the widget at once.
  void destroy_later();
  // Lets go of the widgets without destroying them; that is left to the caller or to GTK.
  void forget_widgets();

  // GTK calls these as plain C functions, hence static, with the object passed as self. For the
  // event handlers TRUE stops further handling and FALSE lets it continue.
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self);
  static gboolean on_focus_in(GtkWidget*, GdkEventFocus*, gpointer self);
  static gboolean on_state(GtkWidget*, GdkEventWindowState*, gpointer self);
  static gboolean on_press(GtkWidget*, GdkEventButton*, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*,
                                   WebKitPolicyDecisionType, gpointer self);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer self);
  void hand_over_new_window(WebKitNavigationAction* action);
  static void on_scale(GObject*, GParamSpec*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);

  std::string label_;
  // Kept for the object's whole life, as its hooks are called until after the widgets are gone.
  WebViewSetup setup_;
  // Borrowed: GTK itself holds a top-level window until gtk_widget_destroy().
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  // An owned reference, released in forget_widgets().
  WebKitWebContext* context_ = nullptr;
  std::unique_ptr<BridgeChannel> bridge_;
  // Reset together with bridge_ in forget_widgets(), before the widget pointers are cleared.
  std::unique_ptr<EdgeResizer> resizer_;
  // An owned copy, null until the first press.
  GdkEvent* last_press_ = nullptr;  // for start_dragging
  // Stays at GDK_CURRENT_TIME, which is 0, until the pointer is first pressed in the view.
  guint32 last_input_time_ = GDK_CURRENT_TIME;
  // The mask from the latest window-state event, with no bits set before the first.
  GdkWindowState state_ = GdkWindowState(0);
  Position last_position_{-1, -1};
  // No real window has a negative size, so the first configure event is sure to raise Resized.
  Size last_size_{-1, -1};
  // Set by the first destroy_later() and not cleared again.
  bool close_pending_ = false;
  // GTK keeps no record of these; they stay as the window was made.
  bool maximizable_ = true;
  bool minimizable_ = true;
  bool always_on_top_ = false;
};

}  // namespace kestu::shell::gtk
