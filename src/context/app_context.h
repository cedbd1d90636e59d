// The application record the shell runs from, with every value fixed when
// the program was built.
#pragma once

#include <memory>

#include "base/result.h"
#include "shell/context.h"

namespace kestu::context {

inline constexpr const char* kProductName = "Kestu";
inline constexpr const char* kVersion = "0.2.0";
inline constexpr const char* kIdentifier = "net.kestudesk.desktop";
inline constexpr const char* kDevUrl = "http://localhost:5174/";
inline constexpr const char* kDeepLinkScheme = "kestuapp";

// The record around the embedded web client. Fails only if one of the stored
// constants (the version, the development address) does not parse.
Result<shell::Context> app_context(std::unique_ptr<shell::AssetProvider> assets);

// The update endpoint: https on the service API host, with the self-update
// facility's placeholders.
std::string update_endpoint();

}  // namespace kestu::context
