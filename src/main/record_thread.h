// Builds the application record on a thread of its own with an 8 MiB stack:
// the record is large, and the main thread's stack is not.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "shell/context.h"

namespace kestu::host {

inline constexpr std::size_t kRecordThreadStack = 8 * 1024 * 1024;
// Fifteen bytes at most: the kernel's limit for a thread name.
inline constexpr const char* kRecordThreadName = "kestu-contexto";

struct RecordOutcome {
  enum Kind { Built, NotBuilt, ThreadRefused } kind = NotBuilt;
  std::optional<shell::Context> context;  // set when Built
  std::string system_error;               // set when ThreadRefused
};

// Runs app_context on the record thread and joins it at once.
RecordOutcome build_record(std::unique_ptr<shell::AssetProvider> assets,
                           std::size_t stack_size = kRecordThreadStack);

}  // namespace kestu::host
