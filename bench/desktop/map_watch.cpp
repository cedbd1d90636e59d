// Waits for the first top-level window of at least 100 x 100 pixels to be
// mapped on the display and prints the wall-clock time of its MapNotify in
// milliseconds since the epoch (the clock a benchmark's process start is
// taken on). Prints "ready" once it listens, so the subject starts after.
#include <X11/Xlib.h>

#include <cstdio>
#include <ctime>

namespace {

int ignore_errors(Display*, XErrorEvent*) { return 0; }  // the window may be gone already

double now_ms() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

}  // namespace

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "map_watch: no display\n");
    return 1;
  }
  XSetErrorHandler(ignore_errors);
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type != MapNotify || event.xmap.override_redirect) continue;
    const double at = now_ms();
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, event.xmap.window, &attributes)) continue;
    if (attributes.width < 100 || attributes.height < 100) continue;
    std::printf("%.3f\n", at);
    std::fflush(stdout);
    return 0;
  }
}
