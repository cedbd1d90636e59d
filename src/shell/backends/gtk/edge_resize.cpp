/*
 * Decides which window edge lies under the pointer and acts on it: a primary press starts a resize
 * drag, and motion changes the cursor. Both handlers ask edge_for, which first rules out windows
 * in an unsuitable state, then converts to window coordinates and leaves the geometry to edge_at.
 * The last edge shown is kept in cursor_edge_, so the cursor is touched only when the edge
 * changes.
 */
#include "shell/backends/gtk/edge_resize.h"

namespace kestu::shell::gtk {

std::optional<GdkWindowEdge> edge_at(double x, double y, int width, int height, int border) {
  // With a width of 0 and a border of 5, each x would be below 5 or at least -5, so every point
  // would count as an edge.
  if (width <= 0 || height <= 0) return std::nullopt;
  const bool left = x < border;
  const bool right = x >= width - border;
  const bool top = y < border;
  const bool bottom = y >= height - border;
  // Corners come before sides. In an 800 × 600 window with a border of 5, right starts at x = 795,
  // so (797, 2) is both top and right and gives north-east; testing top alone first would give
  // plain north. (400, 596) matches only bottom and gives south.
  if (top && left) return GDK_WINDOW_EDGE_NORTH_WEST;
  if (top && right) return GDK_WINDOW_EDGE_NORTH_EAST;
  if (bottom && left) return GDK_WINDOW_EDGE_SOUTH_WEST;
  if (bottom && right) return GDK_WINDOW_EDGE_SOUTH_EAST;
  if (top) return GDK_WINDOW_EDGE_NORTH;
  if (bottom) return GDK_WINDOW_EDGE_SOUTH;
  if (left) return GDK_WINDOW_EDGE_WEST;
  if (right) return GDK_WINDOW_EDGE_EAST;
  return std::nullopt;
}

namespace {

const char* cursor_name(GdkWindowEdge edge) {
  switch (edge) {
    case GDK_WINDOW_EDGE_NORTH_WEST:
      return "nw-resize";
    case GDK_WINDOW_EDGE_NORTH:
      return "n-resize";
    case GDK_WINDOW_EDGE_NORTH_EAST:
      return "ne-resize";
    case GDK_WINDOW_EDGE_WEST:
      return "w-resize";
    case GDK_WINDOW_EDGE_EAST:
      return "e-resize";
    case GDK_WINDOW_EDGE_SOUTH_WEST:
      return "sw-resize";
    case GDK_WINDOW_EDGE_SOUTH:
      return "s-resize";
    case GDK_WINDOW_EDGE_SOUTH_EAST:
      return "se-resize";
  }
  return "default";
}

}  // namespace

EdgeResizer::EdgeResizer(GtkWindow* window, GtkWidget* view) : window_(window), view_(view) {
  // GDK delivers only the event types in a widget's mask, so presses and motion are asked for
  // explicitly.
  gtk_widget_add_events(view_, GDK_BUTTON_PRESS_MASK | GDK_POINTER_MOTION_MASK);
  press_id_ =
      g_signal_connect(view_, "button-press-event", G_CALLBACK(&EdgeResizer::on_press), this);
  motion_id_ =
      g_signal_connect(view_, "motion-notify-event", G_CALLBACK(&EdgeResizer::on_motion), this);
}

// The handlers carry a raw pointer to this object and must not outlive it. The view is not
// referenced here, so it has to be alive still when the resizer goes.
EdgeResizer::~EdgeResizer() {
  if (press_id_) g_signal_handler_disconnect(view_, press_id_);
  if (motion_id_) g_signal_handler_disconnect(view_, motion_id_);
}

std::optional<GdkWindowEdge> EdgeResizer::edge_for(GtkWidget* widget, double x, double y) const {
  if (gtk_window_get_decorated(window_) || !gtk_window_get_resizable(window_)) return std::nullopt;
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
  // There is no GDK window until the widget is realized.
  if (!gdk_window) return std::nullopt;
  const GdkWindowState state = gdk_window_get_state(gdk_window);
  // Either bit is enough: a maximized or fullscreen window is not to be dragged by its edges.
  if (state & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN)) return std::nullopt;
  // Event coordinates are the view's; the view fills the window.
  int wx = 0, wy = 0;
  gtk_widget_translate_coordinates(widget, GTK_WIDGET(window_), static_cast<int>(x),
                                   static_cast<int>(y), &wx, &wy);
  return edge_at(wx, wy, gtk_widget_get_allocated_width(GTK_WIDGET(window_)),
                 gtk_widget_get_allocated_height(GTK_WIDGET(window_)));
}

void EdgeResizer::set_cursor(GtkWidget* widget, std::optional<GdkWindowEdge> edge) {
  // Motion events come in quick succession, and most repeat the same edge. As the field starts
  // empty, motion that stays in the middle of the window never touches the page's cursor.
  if (edge == cursor_edge_) return;
  cursor_edge_ = edge;
  GdkWindow* gdk_window = gtk_widget_get_window(widget);
  if (!gdk_window) return;
  if (!edge) {
    // The page sets its own cursor again on the next motion it sees.
    gdk_window_set_cursor(gdk_window, nullptr);
    return;
  }
  GdkCursor* cursor = gdk_cursor_new_from_name(gtk_widget_get_display(widget), cursor_name(*edge));
  gdk_window_set_cursor(gdk_window, cursor);
  // The GDK window keeps its own reference. The cursor is null when the theme has none by that
  // name.
  if (cursor) g_object_unref(cursor);
}

gboolean EdgeResizer::on_press(GtkWidget* widget, GdkEventButton* event, gpointer self) {
  auto* resizer = static_cast<EdgeResizer*>(self);
  // A double click also arrives as a separate event of type GDK_2BUTTON_PRESS, which must not
  // start another drag. FALSE lets the event go on to the page.
  if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY) return FALSE;
  const auto edge = resizer->edge_for(widget, event->x, event->y);
  if (!edge) return FALSE;
  // The window manager takes over the drag from here, so it gets screen coordinates, plus the
  // button and time of the press that began it.
  gtk_window_begin_resize_drag(resizer->window_, *edge, static_cast<gint>(event->button),
                               static_cast<gint>(event->x_root), static_cast<gint>(event->y_root),
                               event->time);
  return TRUE;
}

gboolean EdgeResizer::on_motion(GtkWidget* widget, GdkEventMotion* event, gpointer self) {
  auto* resizer = static_cast<EdgeResizer*>(self);
  const auto edge = resizer->edge_for(widget, event->x, event->y);
  resizer->set_cursor(widget, edge);
  // Inside the border the page does not see the motion, so it cannot put its
  // own cursor over the resize cursor.
  return edge ? TRUE : FALSE;
}

}  // namespace kestu::shell::gtk
