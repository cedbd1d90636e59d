// Windows: a named mutex marks the running copy, which keeps a message-only
// window; a later launch finds that window by its class and name and sends
// it its arguments and working directory in one WM_COPYDATA message
// (copy_data_handover.h). The window belongs to the thread that initialises
// the facility, the main thread, so the message arrives there through the
// event loop's message pump. The running copy takes only messages that a
// copy of its own executable sent.
#include <windows.h>

#include <deque>
#include <optional>
#include <string>

#include "shell/app.h"
#include "shell/facilities/single_instance/copy_data_handover.h"
#include "shell/facilities/single_instance/single_instance.h"
#include "windows/wide_text.h"
#include "windows/windows_error.h"

namespace kestu::shell::single_instance {
namespace {

// Posted to the running copy's window once a handover was accepted: the
// handler runs after the later launch's SendMessage has returned.
constexpr UINT kHandoverQueued = WM_APP + 1;
// How long a later launch waits for the running copy's window to appear
// (it is made right after the mutex) and for the copy to take the message.
constexpr DWORD kFindWindowMs = 5000;
constexpr DWORD kFindWindowStepMs = 20;
constexpr UINT kAnswerMs = 10000;

struct ObjectNames {
  std::wstring mutex;
  std::wstring window_class;
  std::wstring window;
};

Result<ObjectNames> object_names(const std::string& identifier) {
  // A backslash would name a kernel namespace instead of an object.
  if (identifier.empty() || identifier.find('\\') != std::string::npos) {
    return fail("single-instance: \"" + identifier + "\" cannot name Windows objects");
  }
  auto wide = windows::to_wide(identifier);
  if (!wide) return fail("single-instance: the identifier is not UTF-8");
  return ObjectNames{*wide + L"-sim", *wide + L"-sic", *wide + L"-siw"};
}

std::string last_error_text() {
  return windows::windows_error_text(GetLastError());
}

std::optional<std::wstring> image_path(HANDLE process) {
  std::wstring path(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD length = static_cast<DWORD>(path.size());
    if (QueryFullProcessImageNameW(process, 0, path.data(), &length)) {
      path.resize(length);
      return path;
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return std::nullopt;
    path.resize(path.size() * 4);
  }
  return std::nullopt;
}

// Whether the window belongs to another process that runs this executable.
bool is_other_copy_of_ours(HWND sender, const std::wstring& own_image) {
  DWORD process_id = 0;
  if (sender == nullptr || GetWindowThreadProcessId(sender, &process_id) == 0 ||
      process_id == GetCurrentProcessId()) {
    return false;
  }
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id);
  if (process == nullptr) return false;
  const auto path = image_path(process);
  CloseHandle(process);
  return path && CompareStringOrdinal(path->c_str(), -1, own_image.c_str(), -1, TRUE) == CSTR_EQUAL;
}

std::optional<std::string> current_dir() {
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return std::nullopt;
  std::wstring dir(size, L'\0');
  const DWORD length = GetCurrentDirectoryW(size, dir.data());
  if (length == 0 || length >= size) return std::nullopt;
  dir.resize(length);
  return windows::from_wide(dir);
}

HWND find_running_window(const ObjectNames& names) {
  for (DWORD waited = 0;; waited += kFindWindowStepMs) {
    HWND window = FindWindowExW(HWND_MESSAGE, nullptr, names.window_class.c_str(),
                                names.window.c_str());
    if (window != nullptr || waited >= kFindWindowMs) return window;
    Sleep(kFindWindowStepMs);
  }
}

}  // namespace

class SingleInstanceFacility::Platform {
 public:
  ~Platform() {
    if (window != nullptr) {
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      DestroyWindow(window);
    }
    if (class_atom != 0) UnregisterClassW(MAKEINTATOM(class_atom), GetModuleHandleW(nullptr));
    if (mutex != nullptr) CloseHandle(mutex);
  }

  static LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = reinterpret_cast<Platform*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcW(window, message, wparam, lparam);
    switch (message) {
      case WM_COPYDATA:
        return self->accept(reinterpret_cast<HWND>(wparam),
                            reinterpret_cast<const COPYDATASTRUCT*>(lparam))
                   ? TRUE
                   : FALSE;
      case kHandoverQueued:
        self->deliver_one();
        return 0;
      default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
  }

  // The data lives only during the send: it is decoded and copied here and
  // delivered later from the queue.
  bool accept(HWND sender, const COPYDATASTRUCT* data) {
    if (data == nullptr || data->dwData != kHandoverTag ||
        (data->cbData > 0 && data->lpData == nullptr) ||
        !is_other_copy_of_ours(sender, own_image)) {
      return false;
    }
    auto handover = decode_handover(
        {static_cast<const std::uint8_t*>(data->lpData), static_cast<std::size_t>(data->cbData)});
    if (!handover) return false;
    queued.push_back(std::move(*handover));
    if (!PostMessageW(window, kHandoverQueued, 0, 0)) {
      queued.pop_back();
      return false;
    }
    return true;
  }

  void deliver_one() {
    if (queued.empty() || !app) return;
    CopyDataHandover next = std::move(queued.front());
    queued.pop_front();
    owner->receive(*app, Handover{std::move(next.args), std::move(next.cwd), {}});
  }

  SingleInstanceFacility* owner = nullptr;
  std::optional<App> app;
  std::wstring own_image;
  HANDLE mutex = nullptr;
  ATOM class_atom = 0;
  HWND window = nullptr;
  std::deque<CopyDataHandover> queued;
};

SingleInstanceFacility::SingleInstanceFacility(SecondInstanceCallback on_second_instance,
                                               std::function<void()> on_handed_over)
    : on_second_instance_(std::move(on_second_instance)),
      on_handed_over_(or_exit(std::move(on_handed_over))) {}

SingleInstanceFacility::~SingleInstanceFacility() = default;

namespace {

// The later launch's side: everything is checked before anything is sent.
Status hand_over(const ObjectNames& names, const std::vector<std::string>& args) {
  auto cwd = current_dir();
  if (!cwd) return fail("single-instance: the working directory is not valid text");
  auto bytes = encode_handover({args, *cwd});
  if (!bytes) return fail("single-instance: " + bytes.error());

  HWND running = find_running_window(names);
  if (running == nullptr) return fail("single-instance: the running copy has no window");
  DWORD running_process = 0;
  GetWindowThreadProcessId(running, &running_process);
  // Lets the running copy bring its window in front; without the right to
  // the foreground ourselves this fails, and the window still comes back.
  if (running_process != 0) AllowSetForegroundWindow(running_process);

  // The running copy asks who sent the message by this window.
  HWND sender = CreateWindowExW(0, L"STATIC", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  if (sender == nullptr) return fail("single-instance: " + last_error_text());
  COPYDATASTRUCT data{kHandoverTag, static_cast<DWORD>(bytes->size()), bytes->data()};
  DWORD_PTR answer = FALSE;
  const LRESULT sent =
      SendMessageTimeoutW(running, WM_COPYDATA, reinterpret_cast<WPARAM>(sender),
                          reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, kAnswerMs, &answer);
  const DWORD send_error = GetLastError();
  DestroyWindow(sender);
  if (sent == 0) {
    return fail("single-instance: the running copy did not answer: " +
                windows::windows_error_text(send_error));
  }
  if (answer != TRUE) return fail("single-instance: the running copy refused the handover");
  return {};
}

}  // namespace

Status SingleInstanceFacility::initialize(App& app, const Json& /*settings*/) {
  auto names = object_names(app.context().config.identity.identifier);
  if (!names) return std::move(names).take_error();

  // A mutex made afresh need not clear the last error.
  SetLastError(ERROR_SUCCESS);
  HANDLE mutex = CreateMutexW(nullptr, FALSE, names->mutex.c_str());
  if (mutex == nullptr) return fail("single-instance: " + last_error_text());
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    KESTU_TRY_VOID(hand_over(*names, app.args()));
    on_handed_over_();
    return {};
  }

  auto platform = std::make_unique<Platform>();
  platform->owner = this;
  platform->app = app;
  platform->mutex = mutex;
  auto own_image = image_path(GetCurrentProcess());
  if (!own_image) return fail("single-instance: " + last_error_text());
  platform->own_image = std::move(*own_image);

  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = &Platform::window_proc;
  window_class.hInstance = instance;
  window_class.lpszClassName = names->window_class.c_str();
  platform->class_atom = RegisterClassExW(&window_class);
  if (platform->class_atom == 0) return fail("single-instance: " + last_error_text());
  platform->window =
      CreateWindowExW(0, names->window_class.c_str(), names->window.c_str(), 0, 0, 0, 0, 0,
                      HWND_MESSAGE, nullptr, instance, nullptr);
  if (platform->window == nullptr) return fail("single-instance: " + last_error_text());
  SetWindowLongPtrW(platform->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(platform.get()));
  platform_ = std::move(platform);
  return {};
}

void SingleInstanceFacility::receive(App& app, Handover handover) {
  if (on_second_instance_) {
    on_second_instance_(app, std::move(handover.args), std::move(handover.cwd));
  }
}

}  // namespace kestu::shell::single_instance
