// The shell's backend on Linux: GTK 3 for the event loop and windows,
// WebKitGTK 4.1 for the web views.
#pragma once

#include <memory>
#include <vector>

#include "shell/backend.h"
#include "shell/backends/gtk/web_storage.h"

typedef struct _GdkPixbuf GdkPixbuf;

namespace kestu::shell {

namespace gtk {
class GtkShellWindow;
}

class GtkBackend final : public Backend {
 public:
  GtkBackend();
  ~GtkBackend() override;
  GtkBackend(const GtkBackend&) = delete;
  GtkBackend& operator=(const GtkBackend&) = delete;

  std::string os_name() const override { return "linux"; }
  void set_identity(const Identity& identity) override;
  // Initialises GTK; fails when there is no display to open.
  Status create_event_loop() override;
  void set_default_icon(const IconImage& icon) override;
  Result<std::shared_ptr<Window>> create_window(const WindowConfig& config,
                                                WebViewSetup setup) override;
  int run(std::function<void()> on_ready) override;
  void exit(int code) override;
  void post(std::function<void()> fn) override;
  bool on_main_thread() const override;

 private:
  Identity identity_;
  gtk::WebStorage storage_;
  GdkPixbuf* icon_ = nullptr;  // the record's icon, else the built-in one
  bool initialised_ = false;
  bool running_ = false;
  bool exit_requested_ = false;
  int exit_code_ = 0;
};

}  // namespace kestu::shell
