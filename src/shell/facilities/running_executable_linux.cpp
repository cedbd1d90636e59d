#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "base/system_error.h"
#include "shell/facilities/running_executable.h"

namespace kestu::shell {

Result<std::string> running_executable() {
  std::string path(4096, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
  if (length < 0) return fail("cannot find the running executable: " + system_error_text(errno));
  if (static_cast<std::size_t>(length) == path.size())
    return fail("cannot find the running executable: " + system_error_text(ENAMETOOLONG));
  path.resize(static_cast<std::size_t>(length));
  // A file renamed over the executable since it started leaves the link on
  // the old, deleted file, marked so; the path still names where the program is.
  constexpr std::string_view kDeleted = " (deleted)";
  if (path.ends_with(kDeleted)) path.resize(path.size() - kDeleted.size());
  return path;
}

}  // namespace kestu::shell
