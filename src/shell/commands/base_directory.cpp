/*
 * Turns the name or number a page sends into a BaseDirectory, and a BaseDirectory into a path. The
 * two lookups give an empty optional for a value that fits no entry and leave the wording of the
 * refusal to the caller. For a path, each kind that belongs to the application is mapped to a user
 * kind first; the platform's user_directory gives that directory and the identifier goes below it.
 */
#include "shell/commands/base_directory.h"

#include <array>
#include <utility>

#include "shell/commands/posix_path.h"

namespace kestu::shell::commands {
namespace {

// The size of this table is also the upper bound in base_directory_numbered, so a new enum value
// needs a row here and a new size.
constexpr std::array<std::pair<std::string_view, BaseDirectory>, 23> kNames = {{
    {"Audio", BaseDirectory::Audio},
    {"Cache", BaseDirectory::Cache},
    {"Config", BaseDirectory::Config},
    {"Data", BaseDirectory::Data},
    {"LocalData", BaseDirectory::LocalData},
    {"Document", BaseDirectory::Document},
    {"Download", BaseDirectory::Download},
    {"Picture", BaseDirectory::Picture},
    {"Public", BaseDirectory::Public},
    {"Video", BaseDirectory::Video},
    {"Resource", BaseDirectory::Resource},
    {"Temp", BaseDirectory::Temp},
    {"AppConfig", BaseDirectory::AppConfig},
    {"AppData", BaseDirectory::AppData},
    {"AppLocalData", BaseDirectory::AppLocalData},
    {"AppCache", BaseDirectory::AppCache},
    {"AppLog", BaseDirectory::AppLog},
    {"Desktop", BaseDirectory::Desktop},
    {"Executable", BaseDirectory::Executable},
    {"Font", BaseDirectory::Font},
    {"Home", BaseDirectory::Home},
    {"Runtime", BaseDirectory::Runtime},
    {"Template", BaseDirectory::Template},
}};

std::string join2(const std::string& a, std::string_view b) {
  const std::string parts[] = {a, std::string(b)};
  return posix_path::join(parts);
}

}  // namespace

std::optional<BaseDirectory> base_directory_named(std::string_view name) {
  for (const auto& [n, directory] : kNames)
    if (n == name) return directory;
  return std::nullopt;
}

std::optional<BaseDirectory> base_directory_numbered(long long number) {
  // The range is checked before the cast, so the result is a declared enumerator: 14 gives
  // AppData, while 0 and 24 give nothing.
  if (number < 1 || number > static_cast<long long>(kNames.size())) return std::nullopt;
  return static_cast<BaseDirectory>(number);
}

Result<std::string> base_directory_path(BaseDirectory directory, std::string_view identifier) {
  std::optional<BaseDirectory> user_kind;
  std::string_view below;
  switch (directory) {
    case BaseDirectory::AppConfig:
      user_kind = BaseDirectory::Config;
      break;
    case BaseDirectory::AppData:
      user_kind = BaseDirectory::Data;
      break;
    case BaseDirectory::AppLocalData:
      user_kind = BaseDirectory::LocalData;
      break;
    case BaseDirectory::AppCache:
      user_kind = BaseDirectory::Cache;
      break;
    case BaseDirectory::AppLog:
      user_kind = BaseDirectory::LocalData;
      below = "logs";
      break;
    case BaseDirectory::Resource:
      return fail("the program's resources travel inside its executable: no directory holds them");
    default:
      return user_directory(directory);
  }
  // The identifier is the program's own (reverse-domain), never the page's.
  if (identifier.empty() || identifier.find('/') != std::string_view::npos || identifier == "." ||
      identifier == "..") {
    // The identifier must be a single path segment, because join2 normalizes: ".." would give the
    // parent of the user's directory instead of one below it.
    return fail("the application has no usable identifier for its own directories");
  }
  // user_kind is set by now: the cases that leave the switch by break assign it, the others
  // return. With ~/.local/share as the data directory, AppLog for org.example.app ends in
  // share/org.example.app/logs.
  std::string path = join2(KESTU_TRY(user_directory(*user_kind)), identifier);
  return below.empty() ? path : join2(path, below);
}

}  // namespace kestu::shell::commands
