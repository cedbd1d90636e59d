// The start-with-system entry in the system's registry: the Run value as
// Windows starts it, and Windows' own switch-off list.
#include <gtest/gtest.h>

#include "shell/facilities/autostart/autostart.h"
#include "shell/facilities/running_executable.h"
#include "win32_helpers.h"

namespace kestu::wine_tests {
namespace {

using shell::autostart::AutostartEntry;

constexpr wchar_t kRun[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kApproved[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
constexpr wchar_t kName[] = L"Kestu Wine";

TEST(WindowsAutostart, RunValueSetReadAndRemoved) {
  auto executable = shell::running_executable();
  ASSERT_TRUE(executable) << executable.error();
  EXPECT_TRUE(executable->ends_with("kestu_windows_tests.exe")) << *executable;

  AutostartEntry entry("Kestu Wine", *executable, {"--oculto"});
  EXPECT_EQ(entry.contents(), "\"" + *executable + "\" --oculto");
  ASSERT_FALSE(entry.is_enabled().value());

  ASSERT_TRUE(entry.enable());
  ASSERT_TRUE(entry.enable());
  // Wine lets every user write the machine's root, so the entry lands there.
  auto stored = read_raw(HKEY_LOCAL_MACHINE, kRun, kName);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->type, static_cast<DWORD>(REG_SZ));
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  EXPECT_EQ(wide_of(stored->data), L"\"" + std::wstring(path, length) + L"\" --oculto" + L'\0');
  EXPECT_FALSE(read_raw(HKEY_CURRENT_USER, kRun, kName));
  EXPECT_TRUE(entry.is_enabled().value());

  // Switched off in Task Manager: the entry stays, but does not count.
  write_raw(HKEY_CURRENT_USER, kApproved, kName, REG_BINARY, {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_FALSE(entry.is_enabled().value());
  ASSERT_TRUE(entry.enable());
  EXPECT_TRUE(entry.is_enabled().value());

  // An entry of the user's own root (written by an older version) goes too.
  write_raw(HKEY_CURRENT_USER, kRun, kName, REG_SZ, {'x', 0, 0, 0});
  ASSERT_TRUE(entry.disable());
  EXPECT_FALSE(read_raw(HKEY_LOCAL_MACHINE, kRun, kName));
  EXPECT_FALSE(read_raw(HKEY_CURRENT_USER, kRun, kName));
  EXPECT_FALSE(entry.is_enabled().value());
  ASSERT_TRUE(entry.disable());
}

}  // namespace
}  // namespace kestu::wine_tests
