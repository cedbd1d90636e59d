/*
 * Parses the two compiled-in JSON texts and resolves the capability against the manifests into one
 * table, handing back the first error met.
 */
#include "context/access_control.h"

#include "shell/acl/resolve.h"

namespace kestu::context {
namespace {

Result<shell::Json> parse(std::string_view text, std::string_view what) {
  // With exceptions off, a syntax error gives a discarded value instead of a throw, hence the
  // check below.
  shell::Json json = shell::Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded()) return fail(std::string(what) + " is not valid JSON");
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
