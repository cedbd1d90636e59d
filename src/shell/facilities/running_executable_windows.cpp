/*
 * Asks Windows for the executable's path, growing the buffer until it fits, and returns it as
 * UTF-8.
 */
#include <windows.h>

#include "shell/facilities/running_executable.h"
#include "windows/wide_text.h"
#include "windows/windows_error.h"

namespace kestu::shell {

Result<std::string> running_executable() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) {
      return fail("cannot find the running executable: " +
                  windows::windows_error_text(GetLastError()));
    }
    // A full buffer means the path may have been cut short.
    if (length < path.size()) {
      // On success length excludes the terminating null, so only the unused tail is dropped.
      path.resize(length);
      break;
    }
    // MAX_PATH is 260, so the sizes tried run 260, 520, 1040.
    path.resize(path.size() * 2);
  }
  auto utf8 = windows::from_wide(path);
  if (!utf8) return fail("the running executable's path is not valid text");
  return *utf8;
}

}  // namespace kestu::shell
