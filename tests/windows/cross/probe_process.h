// Starting the probe program (single_instance_probe.cpp), which sits beside
// the test executable, and reading what it writes.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "windows/wide_text.h"

namespace kestu::wine_tests {

// How long a probe may take to start, answer or end.
inline constexpr DWORD kDeadlineMs = 60000;

inline std::wstring wide(const std::string& utf8) {
  return windows::to_wide(utf8).value();
}

inline std::string utf8(const std::wstring& text) {
  return windows::from_wide(text).value();
}

inline std::wstring probe_path() {
  std::wstring path(MAX_PATH, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return path.substr(0, path.find_last_of(L'\\') + 1) + L"single_instance_probe.exe";
}

// One argument as CommandLineToArgvW reads it back: quoted, with the
// backslashes before a quote (or before the closing quote) doubled.
inline std::wstring quoted(const std::wstring& arg) {
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t ch : arg) {
    if (ch == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(ch == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += ch;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

struct Probe {
  PROCESS_INFORMATION process{};
  HANDLE output = nullptr;  // read end of its stdout, or null

  ~Probe() {
    if (process.hProcess != nullptr) {
      if (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process.hProcess, 99);
      }
      CloseHandle(process.hProcess);
      CloseHandle(process.hThread);
    }
    if (output != nullptr) CloseHandle(output);
  }

  // The exit code, or nullopt when it did not end within the deadline.
  std::optional<DWORD> wait() const {
    if (WaitForSingleObject(process.hProcess, kDeadlineMs) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    return code;
  }

  // Everything it wrote, once it has ended.
  std::string read_output() const {
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(output, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
    return text;
  }
};

// Starts the probe with the arguments after its path, in cwd (or here).
inline bool start_probe(Probe& probe, const std::vector<std::string>& args, const std::wstring& cwd = {},
                 bool capture = false) {
  const std::wstring program = probe_path();
  std::wstring command_line = quoted(program);
  for (const auto& arg : args) command_line += L" " + quoted(wide(arg));

  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  HANDLE write_end = nullptr;
  if (capture) {
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    if (!CreatePipe(&probe.output, &write_end, &inherit, 1 << 16)) return false;
    SetHandleInformation(probe.output, HANDLE_FLAG_INHERIT, 0);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write_end;
    startup.hStdError = write_end;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  }
  const BOOL started = CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, capture,
                                      0, nullptr, cwd.empty() ? nullptr : cwd.c_str(), &startup,
                                      &probe.process);
  if (write_end != nullptr) CloseHandle(write_end);
  return started != FALSE;
}

// Runs the probe with the arguments to its end; its output, or nullopt
// when it did not start, end in time or end with code 0.
inline std::optional<std::string> probe_output(const std::vector<std::string>& args) {
  Probe probe;
  if (!start_probe(probe, args, {}, true) || probe.wait() != std::optional<DWORD>(0)) {
    return std::nullopt;
  }
  return probe.read_output();
}

}  // namespace kestu::wine_tests
