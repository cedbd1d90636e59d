// A top-level window of the application, each holding one web view with the same label.
// Every operation runs on the main thread; called elsewhere it fails with a text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace kestu::shell {

// How a window is created. Defaults are the shell's own; the application record overrides some.
struct WindowConfig {
  std::string label = "main";
  std::string title;
  std::string url = "index.html";  // relative: served by the shell's own scheme
  int width = 800;
  int height = 600;
  std::optional<int> min_width, min_height;
  std::optional<int> max_width, max_height;
  bool create = true;
  bool visible = true;
  bool focus = true;
  bool decorations = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool skip_taskbar = false;
  bool shadow = true;
  bool center = false;
  bool maximized = false;
  bool fullscreen = false;
  bool always_on_top = false;
  bool drag_drop = true;
  bool zoom_hotkeys = false;
};

struct Position {
  int x = 0;
  int y = 0;
  friend bool operator==(const Position&, const Position&) = default;
};

struct Size {
  int width = 0;
  int height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

enum class AttentionKind { Critical, Informational };

// One display attached to the system. Positions and sizes are in the window
// system's logical pixels, the units of outer_position and set_position;
// scale_factor turns them into device pixels.
struct Monitor {
  std::optional<std::string> name;
  Position position;
  Size size;
  double scale_factor = 1.0;
  Position work_area_position;  // the part not taken by panels and docks
  Size work_area_size;
};

enum class Theme { Light, Dark };

// Events of one window, handed to the window-event hooks on the main thread.
enum class WindowEventKind {
  CloseRequested,
  Destroyed,
  Resized,
  Moved,
  Focused,
  ScaleFactorChanged,
  DragDrop,
  ThemeChanged,
};

class WindowEvent {
 public:
  explicit WindowEvent(WindowEventKind kind) : kind_(kind) {}
  WindowEventKind kind() const { return kind_; }
  // Only meaningful for CloseRequested: the window stays open.
  void prevent_close() { close_prevented_ = true; }
  bool close_prevented() const { return close_prevented_; }

 private:
  WindowEventKind kind_;
  bool close_prevented_ = false;
};

class Window {
 public:
  virtual ~Window() = default;

  virtual const std::string& label() const = 0;
  // True when the window holds exactly one web view bearing its label.
  virtual bool is_webview_window() const = 0;
  // The top-level page's address, as the web view reports it.
  virtual std::string url() const = 0;

  virtual Status show() = 0;
  virtual Status hide() = 0;
  virtual Status unminimize() = 0;
  virtual Status minimize() = 0;
  virtual Status set_focus() = 0;
  virtual Status toggle_maximize() = 0;
  virtual Status start_dragging() = 0;
  // Asks the window to close: raises CloseRequested like the system's close button does.
  virtual Status close() = 0;
  virtual Status set_position(Position) = 0;
  // nullopt cancels a pending request.
  virtual Status request_user_attention(std::optional<AttentionKind>) = 0;

  virtual Result<bool> is_visible() const = 0;
  virtual Result<bool> is_focused() const = 0;
  virtual Result<bool> is_maximized() const = 0;
  virtual Result<bool> is_minimized() const = 0;
  virtual Result<bool> is_fullscreen() const = 0;
  virtual Result<bool> is_decorated() const = 0;
  virtual Result<Position> outer_position() const = 0;
  virtual Result<Size> inner_size() const = 0;
  virtual Result<Size> outer_size() const = 0;
  // The client area's top-left corner on the screen.
  virtual Result<Position> inner_position() const = 0;
  virtual Result<double> scale_factor() const = 0;
  virtual Result<bool> is_resizable() const = 0;
  virtual Result<bool> is_maximizable() const = 0;
  virtual Result<bool> is_minimizable() const = 0;
  virtual Result<bool> is_closable() const = 0;
  virtual Result<bool> is_enabled() const = 0;
  virtual Result<bool> is_always_on_top() const = 0;
  virtual Result<std::string> title() const = 0;
  // nullopt when the system does not say which theme it prefers.
  virtual Result<std::optional<Theme>> theme() const = 0;

  // The monitors of the window's display. nullopt: no monitor matches.
  virtual Result<std::optional<Monitor>> current_monitor() const = 0;
  virtual Result<std::optional<Monitor>> primary_monitor() const = 0;
  virtual Result<std::optional<Monitor>> monitor_from_point(Position point) const = 0;
  virtual Result<std::vector<Monitor>> available_monitors() const = 0;
  // The pointer's position on the window's screen.
  virtual Result<Position> cursor_position() const = 0;

  // The window's web view: its place inside the window and its size.
  virtual Result<Position> webview_position() const = 0;
  virtual Result<Size> webview_size() const = 0;
  // Opens or closes the web inspector where developer tools are allowed
  // (development builds with developer extras on); does nothing elsewhere.
  virtual Status toggle_devtools() = 0;

  // Runs a script in the page's main world of the top frame. Fire and forget.
  virtual Status eval(std::string script) = 0;
};

}  // namespace kestu::shell
