// Windows' start-with-system entry: a value named after the product under the
// Run key, whose data is the command that starts the program. It is written
// under HKEY_LOCAL_MACHINE, or under HKEY_CURRENT_USER where the machine's key
// is closed to the user, and counts as enabled where it exists under either
// root unless Windows' StartupApproved list switches it off (Task Manager's
// and Settings' start-up switch).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "windows/registry.h"

namespace kestu::shell::autostart {

inline constexpr std::string_view kRunKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr std::string_view kStartupApprovedRunKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

// The executable in double quotes, then each argument after one blank. An
// argument with a blank, a tab or a double quote is quoted so that the
// C runtime's command-line parsing gives it back unchanged.
std::string run_command(std::string_view executable, const std::vector<std::string>& args);

// Whether a StartupApproved value switches its entry off: a binary value
// whose first byte is odd (2 and 6 mean on, 3 and 7 off).
bool switched_off_by(const windows::RegistryValue& approval);

class RunKeyEntry {
 public:
  // name: the value's name (the product name); command: its data.
  RunKeyEntry(windows::Registry& registry, std::string name, std::string command);

  // True when the value exists under either root and no StartupApproved
  // value switches it off.
  Result<bool> is_enabled() const;
  // Writes the value (replacing one of the same name) and takes back a
  // StartupApproved switch-off of it, so that the entry is then enabled.
  Status enable() const;
  // Deletes the value under both roots; a missing one is fine.
  Status disable() const;

 private:
  Result<bool> exists_under(windows::RegistryRoot root) const;
  Result<bool> switched_off_under(windows::RegistryRoot root) const;
  Status write_under(windows::RegistryRoot root, windows::KeyOpening opening) const;

  windows::Registry& registry_;
  std::string name_;
  std::string command_;
};

}  // namespace kestu::shell::autostart
