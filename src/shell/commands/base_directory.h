// The well-known directories a page may ask the path of, by name or number.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace kestu::shell::commands {

// Numbered from 1 in this order; the page may send the number or the name.
enum class BaseDirectory {
  Audio = 1,
  Cache,
  Config,
  Data,
  LocalData,
  Document,
  Download,
  Picture,
  Public,
  Video,
  Resource,
  Temp,
  AppConfig,
  AppData,
  AppLocalData,
  AppCache,
  AppLog,
  Desktop,
  Executable,
  Font,
  Home,
  Runtime,
  Template,
};

std::optional<BaseDirectory> base_directory_named(std::string_view name);
std::optional<BaseDirectory> base_directory_numbered(long long number);

// The directory's path; the application's own ones are the user's directory
// of that kind followed by the application's identifier.
Result<std::string> base_directory_path(BaseDirectory directory, std::string_view identifier);

// The user's directory of one kind as the platform keeps it (never an
// application's own one). Platform code: base_directory_linux.cpp.
Result<std::string> user_directory(BaseDirectory directory);

}  // namespace kestu::shell::commands
