// Two copies of the probe program (single_instance_probe.cpp) meet through
// the single-instance facility with real processes, a real named mutex and a
// real message-only window; messages from this test process, which is not a
// copy of the probe, are refused.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "context/app_context.h"
#include "shell/facilities/single_instance/copy_data_handover.h"
#include "shell/facilities/single_instance/single_instance.h"
#include "shell/json.h"
#include "probe_process.h"
#include "test_app.h"
#include "windows/wide_text.h"

namespace kestu::wine_tests {
namespace {

constexpr const wchar_t* kMutexName = L"net.kestudesk.desktop-sim";
constexpr const wchar_t* kClassName = L"net.kestudesk.desktop-sic";
constexpr const wchar_t* kWindowName = L"net.kestudesk.desktop-siw";

// The running copy's window by the names the program gives it.
HWND wait_for_running_window(const Probe& probe) {
  const ULONGLONG deadline = GetTickCount64() + kDeadlineMs;
  for (;;) {
    HWND window = FindWindowExW(HWND_MESSAGE, nullptr, kClassName, kWindowName);
    if (window != nullptr || GetTickCount64() > deadline ||
        WaitForSingleObject(probe.process.hProcess, 20) != WAIT_TIMEOUT) {
      return window;
    }
  }
}

std::wstring make_folder(const std::wstring& name) {
  std::wstring temp(MAX_PATH, L'\0');
  temp.resize(GetTempPathW(static_cast<DWORD>(temp.size()), temp.data()));
  std::wstring folder = temp + name;
  CreateDirectoryW(folder.c_str(), nullptr);
  // The form the system reports as a working directory.
  std::wstring full(MAX_PATH, L'\0');
  full.resize(GetFullPathNameW(folder.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr));
  return full;
}

// What a foreign process gets when it sends the running copy a handover of
// its own: the message's answer.
LRESULT send_foreign_copy_data(HWND running, std::uintptr_t tag,
                               const std::vector<std::uint8_t>& bytes) {
  HWND sender = CreateWindowExW(0, L"STATIC", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  COPYDATASTRUCT data{tag, static_cast<DWORD>(bytes.size()),
                      const_cast<std::uint8_t*>(bytes.data())};
  DWORD_PTR answer = 0xBAD;
  SendMessageTimeoutW(running, WM_COPYDATA, reinterpret_cast<WPARAM>(sender),
                      reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, kDeadlineMs, &answer);
  DestroyWindow(sender);
  return static_cast<LRESULT>(answer);
}

// This process as a later launch, through the facility itself.
std::string hand_over_from_here(std::vector<std::string> args, bool& ended) {
  shell::single_instance::SingleInstanceFacility facility(
      [](shell::App&, std::vector<std::string>, std::string) {}, [&] { ended = true; });
  auto app = make_test_app(std::move(args));
  auto status = facility.initialize(app, shell::Json());
  return status ? std::string() : status.error();
}

TEST(WindowsSingleInstance, SecondLaunchHandsOverAndForeignMessagesAreRefused) {
  Probe first;
  ASSERT_TRUE(start_probe(first, {}, {}, true)) << GetLastError();
  HWND running = wait_for_running_window(first);
  ASSERT_NE(running, nullptr) << first.read_output();

  // The running copy's named objects.
  HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, kMutexName);
  EXPECT_NE(mutex, nullptr);
  if (mutex != nullptr) CloseHandle(mutex);
  DWORD owner = 0;
  GetWindowThreadProcessId(running, &owner);
  EXPECT_EQ(owner, first.process.dwProcessId);

  // Not a copy of ours: a well-formed handover, one with another tag, and
  // the facility's own handover from this executable are all refused.
  auto bytes = shell::single_instance::encode_handover({{"impostor.exe", "kestuapp://x"}, "C:\\"});
  ASSERT_TRUE(bytes);
  EXPECT_EQ(send_foreign_copy_data(running, shell::single_instance::kHandoverTag, *bytes), FALSE);
  EXPECT_EQ(send_foreign_copy_data(running, 0x1234, *bytes), FALSE);
  bool ended = false;
  EXPECT_EQ(hand_over_from_here({"impostor.exe"}, ended),
            "single-instance: the running copy refused the handover");
  EXPECT_FALSE(ended);
  // An argument that UTF-16 cannot carry is refused before anything is sent.
  EXPECT_EQ(hand_over_from_here({"impostor.exe", "\xFF"}, ended),
            "single-instance: argument 1 is not text that Windows can carry");
  EXPECT_FALSE(ended);

  // The real later launch: blanks, non-ASCII, an empty argument, quotes and
  // a trailing backslash, in a folder with blanks and non-ASCII.
  const std::vector<std::string> args = {"kestuapp://convite/ABC123", "olá mundo", "",
                                         "ç ã é ü 漢字 \xF0\x9F\x98\x80", "a \"b\" c",
                                         "C:\\pasta com espaço\\", "--oculto"};
  const std::wstring cwd = make_folder(L"kestu pasta ção ✓");
  Probe second;
  ASSERT_TRUE(start_probe(second, args, cwd)) << GetLastError();
  EXPECT_EQ(second.wait(), std::optional<DWORD>(0));

  ASSERT_EQ(first.wait(), std::optional<DWORD>(0));
  const std::string output = first.read_output();
  auto report = shell::Json::parse(output, nullptr, false);
  ASSERT_FALSE(report.is_discarded()) << output;
  std::vector<std::string> expected_args = {utf8(probe_path())};
  expected_args.insert(expected_args.end(), args.begin(), args.end());
  EXPECT_EQ(report["args"].get<std::vector<std::string>>(), expected_args);
  EXPECT_EQ(report["cwd"].get<std::string>(), utf8(cwd));
  EXPECT_EQ(report["main_thread"], true);
  RemoveDirectoryW(cwd.c_str());

  // The running copy is gone, and with it its objects.
  EXPECT_EQ(FindWindowExW(HWND_MESSAGE, nullptr, kClassName, kWindowName), nullptr);
  EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, kMutexName), nullptr);
}

}  // namespace
}  // namespace kestu::wine_tests
