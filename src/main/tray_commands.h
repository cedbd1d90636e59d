// The command table's body for the unread count.
#pragma once

#include "main/command_table.h"

namespace kestu::host {

// set_unread {count}: answered with null, never an error.
Answer run_set_unread(BodyCall& call);

}  // namespace kestu::host
