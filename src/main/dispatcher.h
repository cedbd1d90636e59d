// dispatch_command: the shell's host-command handler. Matches one of the
// twelve names, decodes the arguments in their fixed order, runs the body (on
// the main thread, or for an async row in a detached task on the shell's async
// runtime) and answers the call exactly once.
#pragma once

#include <vector>

#include "main/command_table.h"
#include "shell/app.h"
#include "shell/invoke.h"

namespace kestu::host {

// True when the name is a wired host command (the call is then answered, now
// or by its task); false when it released the call unanswered. The
// application handle comes from the call.
bool dispatch_command(shell::Invoke call);

// The row's arguments decoded from the call's payload, in row order; the
// first that fails gives the rejection text.
Result<std::vector<ArgValue>> decode_arguments(const CommandRow& row, const shell::Invoke& call);

}  // namespace kestu::host
