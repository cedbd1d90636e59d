/*
 * Passes the decoded arguments to the IRC secret functions and turns their results into answers.
 */
#include "main/secret_commands.h"

#include "irc/vault/secrets.h"

namespace kestu::host {

Answer run_irc_secret_set(BodyCall& call) {
  return answer_of(irc::irc_secret_set(call.text(0), call.text(1)));
}

Answer run_irc_secret_get(BodyCall& call) {
  auto secret = irc::irc_secret_get(call.text(0));
  // Two levels are checked: a failed lookup becomes an error, a successful one without a value
  // becomes null.
  if (!secret) return std::move(secret).take_error();
  if (!*secret) return shell::Json(nullptr);
  return shell::Json(std::move(**secret));
}

Answer run_irc_secret_delete(BodyCall& call) {
  return answer_of(irc::irc_secret_delete(call.text(0)));
}

}  // namespace kestu::host
