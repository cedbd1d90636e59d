// WebDriver automation, a test-only opt-in: compiled in only with
// KESTU_AUTOMATION, and even then active only when WebKitWebDriver started the
// process (it sets WEBKIT_INSPECTOR_SERVER). The release program has none.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>

namespace kestu::shell::gtk {

class Automation {
 public:
  // Decided once at start: the views' "is-controlled-by-automation" is
  // construct-only, so it must be known before the first view is made.
  static Automation& instance();
  bool active() const { return active_; }

  // The first web context made while active allows automation; only one may.
  void prepare_context(WebKitWebContext* context);
  // The view the driver's session gets; `close` runs when the driver closes it.
  void offer_view(WebKitWebView* view, std::function<void()> close);
  void withdraw_view(WebKitWebView* view);

 private:
  Automation();
  static void on_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);
  static WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer self);

  bool active_ = false;
  WebKitWebContext* context_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::function<void()> close_;
  gulong close_id_ = 0;
};

}  // namespace kestu::shell::gtk
