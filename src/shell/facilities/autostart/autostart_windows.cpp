// Windows: the entry is the product's value under the Run key of the registry
// (run_key_entry.h); there is no entry file.
#include <windows.h>

#include "shell/facilities/autostart/autostart.h"
#include "shell/facilities/running_executable.h"
#include "shell/facilities/autostart/run_key_entry.h"
#include "windows/wide_text.h"
#include "windows/windows_error.h"

namespace kestu::shell::autostart {
namespace {

RunKeyEntry run_key_entry(const std::string& product_name, const std::string& command) {
  return RunKeyEntry(windows::system_registry(), product_name, command);
}

}  // namespace

std::filesystem::path default_autostart_folder() {
  return {};
}

// folder is not used: the entry lives in the registry. path() names the value.
AutostartEntry::AutostartEntry(std::string product_name, std::string executable,
                               std::vector<std::string> args, std::filesystem::path /*folder*/)
    : product_name_(std::move(product_name)),
      executable_(std::move(executable)),
      args_(std::move(args)) {
  // Through wchar_t: a narrow path would be read in the ANSI code page.
  if (auto name = windows::to_wide(std::string(kRunKey) + "\\" + product_name_)) path_ = *name;
}

std::string AutostartEntry::contents() const {
  return run_command(executable_, args_);
}

Result<bool> AutostartEntry::is_enabled() const {
  return run_key_entry(product_name_, contents()).is_enabled();
}

Status AutostartEntry::enable() const {
  return run_key_entry(product_name_, contents()).enable();
}

Status AutostartEntry::disable() const {
  return run_key_entry(product_name_, contents()).disable();
}

}  // namespace kestu::shell::autostart
