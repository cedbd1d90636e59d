/*
 * Lets a WebDriver session drive the window the program already shows. A context prepared while
 * automation is active announces each new session, which is told the program's name and version
 * and later asks for a view. The answer is the one view on offer, or null when there is none.
 * Contexts and views are borrowed: no reference is taken on them.
 */
#include "shell/backends/gtk/automation.h"

#include <cstdlib>
#include <utility>

#include "base/callback_guard.h"

namespace kestu::shell::gtk {

Automation& Automation::instance() {
  static Automation automation;
  return automation;
}

Automation::Automation() {
#ifdef KESTU_AUTOMATION
  // Without KESTU_AUTOMATION the flag stays false, so offer_view() takes no view.
  active_ = std::getenv("WEBKIT_INSPECTOR_SERVER") != nullptr;
#endif
}

void Automation::prepare_context(WebKitWebContext* context) {
#ifdef KESTU_AUTOMATION
  if (!active_ || context_) return;
  context_ = context;
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(context, "automation-started", G_CALLBACK(&Automation::on_started), this);
#else
  (void)context;
#endif
}

void Automation::offer_view(WebKitWebView* view, std::function<void()> close) {
  // The first view keeps the place; a second is ignored until withdraw_view() clears view_.
  if (!active_ || view_) return;
  view_ = view;
  close_ = std::move(close);
  close_id_ = g_signal_connect(view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer self) {
                                 auto* automation = static_cast<Automation*>(self);
                                 if (automation->close_)
                                   guarded("driver close", automation->close_);
                               }),
                               this);
}

void Automation::withdraw_view(WebKitWebView* view) {
  // A view that was turned down has no handler here, and withdrawing it must not release the one
  // on offer.
  if (view != view_) return;
  // Needs the view still alive, so withdraw it before its last reference goes.
  g_signal_handler_disconnect(view_, close_id_);
  view_ = nullptr;
  close_ = nullptr;
  close_id_ = 0;
}

void Automation::on_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info,
                                   g_get_application_name() ? g_get_application_name() : "kestu");
  webkit_application_info_set_version(info, KESTU_VERSION_MAJOR, KESTU_VERSION_MINOR,
                                      KESTU_VERSION_PATCH);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(&Automation::on_create_web_view), self);
}

WebKitWebView* Automation::on_create_web_view(WebKitAutomationSession*, gpointer self) {
  // The session drives the window the program already shows.
  return static_cast<Automation*>(self)->view_;
}

}  // namespace kestu::shell::gtk
