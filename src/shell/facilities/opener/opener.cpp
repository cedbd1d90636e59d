/*
 * Answers the open_url command: the url argument is checked for shape, then against the access
 * scope, and only then reaches the launcher, whose status becomes the reply.
 */
#include "shell/facilities/opener/opener.h"

#include "shell/acl/url_scope.h"
#include "shell/app.h"

namespace kestu::shell::opener {

bool OpenerFacility::handle_command(App& app, std::string_view command, Invoke& call) {
  // False leaves the command unclaimed; every later path settles the reply once and returns true,
  // rejections included.
  if (command != "open_url") return false;
  const Json* payload = std::get_if<Json>(&call.payload);
  const Json* url = nullptr;
  if (payload && payload->is_object()) {
    auto it = payload->find("url");
    if (it != payload->end()) url = &*it;
  }
  // Past this check payload is a non-null object, which the `with` lookup below relies on.
  if (!url || !url->is_string()) {
    call.reply.reject("invalid args `url` for command `" + call.name + "`: expected a text");
    return true;
  }
  // A named program to open with is not offered: the system's default only.
  if (payload->contains("with") && !(*payload)["with"].is_null()) {
    call.reply.reject("invalid args `with` for command `" + call.name + "`: not supported");
    return true;
  }
  const std::string& address = url->get_ref<const std::string&>();
  Status allowed = check_url_access(app.context().access, call.access, kFacilityName, address);
  if (!allowed) {
    call.reply.reject(allowed.error());
    return true;
  }
  Status launched = launcher_(address);
  if (launched) {
    call.reply.resolve(nullptr);
  } else {
    call.reply.reject(launched.error());
  }
  return true;
}

}  // namespace kestu::shell::opener
