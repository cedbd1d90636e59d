/*
 * Drives the GTK main loop for the shell and makes its windows. create_event_loop has to succeed
 * before create_window is called, while run sets the loop up itself if that has not happened. exit
 * stores its code and a flag that run checks, so it works before the loop starts as well as during
 * it.
 */
#include "shell/backends/gtk/gtk_backend.h"

#include <gtk/gtk.h>

#include <utility>

#include "shell/backends/gtk/gtk_window.h"
#include "shell/backends/gtk/main_queue.h"
#include "shell/backends/gtk/window_icon.h"

namespace kestu::shell {

// Made on the main thread, which pins the main queue to it.
GtkBackend::GtkBackend() {
  gtk::MainQueue::instance();
}

GtkBackend::~GtkBackend() {
  if (icon_) g_object_unref(icon_);
}

Status GtkBackend::create_event_loop() {
  if (initialised_) return {};
  // The thread that sets up the loop is the main thread from now on.
  auto queue = gtk::MainQueue::instance();
  if (!queue->on_main_thread()) return fail("the event loop must be made on the main thread");
  // Unlike gtk_init, this reports a missing display instead of ending the process.
  if (!gtk_init_check(nullptr, nullptr))
    return fail("unable to initialise GTK: cannot open display");
  initialised_ = true;
  if (!icon_) {
    icon_ = gtk::builtin_icon();
    if (icon_) gtk_window_set_default_icon(icon_);
  }
  return {};
}

void GtkBackend::set_default_icon(const IconImage& icon) {
  auto pixbuf = gtk::pixbuf_from_rgba(icon);
  // The old icon is released only after the new one converted, so a bad image leaves it in place.
  if (!pixbuf.ok()) {
    g_warning("%s", pixbuf.error().c_str());
    return;
  }
  if (icon_) g_object_unref(icon_);
  icon_ = *pixbuf;
  if (initialised_) gtk_window_set_default_icon(icon_);
}

Result<std::shared_ptr<Window>> GtkBackend::create_window(const WindowConfig& config,
                                                          WebViewSetup setup) {
  if (!initialised_) return fail("window " + config.label + ": the event loop is not set up");
  auto window = gtk::GtkShellWindow::create(config, std::move(setup), icon_);
  if (!window.ok()) return std::move(window).take_error();
  return std::shared_ptr<Window>(std::move(*window));
}

int GtkBackend::run(std::function<void()> on_ready) {
  if (!initialised_) {
    if (auto status = create_event_loop(); !status.ok()) {
      g_printerr("%s\n", status.error().c_str());
      return 1;
    }
  }
  if (on_ready) post(std::move(on_ready));
  // exit(3) followed by run() returns 3 here without entering gtk_main.
  if (exit_requested_) return exit_code_;
  running_ = true;
  gtk_main();
  running_ = false;
  return exit_code_;
}

void GtkBackend::exit(int code) {
  exit_code_ = code;
  exit_requested_ = true;
  // Quitting is only valid inside gtk_main. The code is stored first, since run returns it once
  // the loop ends; a repeated call replaces it.
  if (running_) gtk_main_quit();
}

void GtkBackend::post(std::function<void()> fn) {
  gtk::MainQueue::instance()->post(std::move(fn));
}

bool GtkBackend::on_main_thread() const {
  return gtk::MainQueue::instance()->on_main_thread();
}

}  // namespace kestu::shell
