/*
 * Turns the two compiled-in JSON texts into manifests and the table resolved from them, stopping
 * at the first step that fails and returning its error.
 */
#include "context/access_control.h"

#include "shell/acl/resolve.h"
#include "shell/json_io.h"

namespace kestu::context {
namespace {

Result<shell::Json> parse(std::string_view text, std::string_view what) {
  auto json = shell::read_json(text);
  // Both texts are read through here, so the prefix tells which one was malformed.
  if (!json) return fail(std::string(what) + " is " + json.error());
  return json;
}

}  // namespace

Result<AccessControl> access_control() {
  AccessControl control;
  auto manifests_text = KESTU_TRY(parse(access_manifests_json(), "access manifests"));
  control.manifests = KESTU_TRY(shell::manifests_from_json(manifests_text));
  auto capability_text = KESTU_TRY(parse(capability_json(), "capability"));
  auto capability = KESTU_TRY(shell::capability_from_json(capability_text));
  control.table = KESTU_TRY(shell::resolve_capability(control.manifests, capability));
  return control;
}

}  // namespace kestu::context
