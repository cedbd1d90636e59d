/*
 * Hands the decoded count to set_unread and answers null.
 */
#include "main/tray_commands.h"

#include "main/tray_host.h"

namespace kestu::host {

Answer run_set_unread(BodyCall& call) {
  set_unread(*call.app, call.u32(0));
  return shell::Json(nullptr);
}

}  // namespace kestu::host
