// Bodies of the command-table rows irc_secret_set, irc_secret_get and
// irc_secret_delete: the IRC secrets in the platform's credential vault.
#pragma once

#include "main/command_table.h"

namespace kestu::host {

// Arguments: id, value. Answers null.
Answer run_irc_secret_set(BodyCall& call);
// Argument: id. Answers the stored text as a JSON string, or null.
Answer run_irc_secret_get(BodyCall& call);
// Argument: id. Answers null, also when nothing was stored.
Answer run_irc_secret_delete(BodyCall& call);

}  // namespace kestu::host
