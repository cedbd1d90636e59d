// Resizing an undecorated window at its edges. Without a system frame GTK
// offers no resize borders, so the web view's own pointer events near the
// edges start the window manager's resize and show the matching cursor.
#pragma once

#include <gtk/gtk.h>

#include <optional>

namespace kestu::shell::gtk {

inline constexpr int kResizeBorder = 5;  // pixels from each edge

// The edge or corner under (x, y) in a window of width × height, if any.
std::optional<GdkWindowEdge> edge_at(double x, double y, int width, int height,
                                     int border = kResizeBorder);

// Connects the resize handling to `view`, a child filling `window`. Only
// presses and motion inside the border are taken; everything else goes on to
// the page untouched.
class EdgeResizer {
 public:
  EdgeResizer(GtkWindow* window, GtkWidget* view);
  ~EdgeResizer();
  EdgeResizer(const EdgeResizer&) = delete;
  EdgeResizer& operator=(const EdgeResizer&) = delete;

 private:
  static gboolean on_press(GtkWidget*, GdkEventButton*, gpointer self);
  static gboolean on_motion(GtkWidget*, GdkEventMotion*, gpointer self);
  std::optional<GdkWindowEdge> edge_for(GtkWidget* widget, double x, double y) const;
  void set_cursor(GtkWidget* widget, std::optional<GdkWindowEdge> edge);

  GtkWindow* window_;
  GtkWidget* view_;
  gulong press_id_ = 0;
  gulong motion_id_ = 0;
  std::optional<GdkWindowEdge> cursor_edge_;
};

}  // namespace kestu::shell::gtk
