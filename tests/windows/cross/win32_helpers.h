// Direct registry calls for the tests: they arrange and inspect the system's
// registry without going through the code under test.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestu::wine_tests {

struct RawValue {
  DWORD type = 0;
  std::vector<std::uint8_t> data;
};

// Creates the key when it is missing and replaces an existing value. Errors are not reported, so a
// test that depends on the write has to read it back.
inline void write_raw(HKEY root, const wchar_t* path, const wchar_t* name, DWORD type,
                      std::vector<std::uint8_t> data) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    return;
  }
  RegSetValueExW(key, name, 0, type, data.data(), static_cast<DWORD>(data.size()));
  RegCloseKey(key);
}

// A missing key, a missing value and a failed read all come back as nullopt.
inline std::optional<RawValue> read_raw(HKEY root, const wchar_t* path, const wchar_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return std::nullopt;
  RawValue value;
  DWORD size = 0;
  std::optional<RawValue> result;
  // Called without a buffer, the query only fills in the type and the size in bytes; the second
  // call fetches the data into a buffer of that size.
  if (RegQueryValueExW(key, name, nullptr, &value.type, nullptr, &size) == ERROR_SUCCESS) {
    value.data.resize(size);
    if (RegQueryValueExW(key, name, nullptr, &value.type, value.data.data(), &size) ==
        ERROR_SUCCESS) {
      // The second call sets size to the bytes it actually delivered, so the vector is cut to
      // that.
      value.data.resize(size);
      result = value;
    }
  }
  RegCloseKey(key);
  return result;
}

inline void delete_raw(HKEY root, const wchar_t* path, const wchar_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
  RegDeleteValueW(key, name);
  RegCloseKey(key);
}

// Terminating zeros stay in the result as characters, so expected strings must include them. An
// odd last byte is dropped: five bytes give two units.
inline std::wstring wide_of(const std::vector<std::uint8_t>& utf16_bytes) {
  return std::wstring(reinterpret_cast<const wchar_t*>(utf16_bytes.data()),
                      utf16_bytes.size() / sizeof(wchar_t));
}

}  // namespace kestu::wine_tests
