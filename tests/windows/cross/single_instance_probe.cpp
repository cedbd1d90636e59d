// A small Windows program that starts like the real one: the single-instance
// facility first, under the program's identity and with the program's
// resources. The running copy pumps messages on its main thread until a later
// launch hands over, writes that handover to stdout as one JSON line and
// ends. A later copy ends inside the facility with code 0.
//   single_instance_probe [ARGS...]
//   single_instance_probe --common-controls-file   prints which comctl32 it loads
//   single_instance_probe --default-icon    prints the default window icon's pixels
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "context/default_icon.h"
#include "shell/facilities/single_instance/single_instance.h"
#include "shell/json.h"
#include "test_app.h"
#include "windows/wide_text.h"

namespace {

std::vector<std::string> utf8_arguments() {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 0; wide != nullptr && i < count; ++i) {
    auto arg = kestu::windows::from_wide(wide[i]);
    args.push_back(arg ? *arg : std::string());
  }
  LocalFree(wide);
  return args;
}

// The file of the common controls the loader binds: the side-by-side
// version 6 only through the manifest's dependency, the system folder's
// older one without it.
int print_common_controls_file() {
  HMODULE comctl = LoadLibraryW(L"comctl32.dll");
  if (comctl == nullptr) return 1;
  std::wstring path(MAX_PATH, L'\0');
  path.resize(GetModuleFileNameW(comctl, path.data(), static_cast<DWORD>(path.size())));
  auto text = kestu::windows::from_wide(path);
  if (!text) return 1;
  std::printf("%s\n", text->c_str());
  return 0;
}

// The default window icon as the program makes it from its icon group.
int print_default_icon() {
  auto icon = kestu::context::load_default_icon();
  if (!icon) return 1;
  std::printf("%s\n", kestu::wine_tests::icon_report(*icon).dump().c_str());
  return 0;
}

}  // namespace

int main() {
  auto args = utf8_arguments();
  if (args.size() == 2 && args[1] == "--common-controls-file") return print_common_controls_file();
  if (args.size() == 2 && args[1] == "--default-icon") return print_default_icon();

  const DWORD main_thread = GetCurrentThreadId();
  bool handed_over = false;
  kestu::shell::single_instance::SingleInstanceFacility facility(
      [&](kestu::shell::App&, std::vector<std::string> later_args, std::string cwd) {
        kestu::shell::Json report{{"args", later_args},
                                  {"cwd", cwd},
                                  {"main_thread", GetCurrentThreadId() == main_thread}};
        std::printf("%s\n", report.dump().c_str());
        std::fflush(stdout);
        handed_over = true;
        PostQuitMessage(0);
      });
  auto app = kestu::wine_tests::make_test_app(args);
  auto status = facility.initialize(app, kestu::shell::Json());
  if (!status) {
    std::fprintf(stderr, "%s\n", status.error().c_str());
    return 1;
  }
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return handed_over ? 0 : 2;
}
