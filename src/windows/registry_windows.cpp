// The system's registry through RegOpenKeyExW / RegCreateKeyExW,
// RegQueryValueExW, RegSetValueExW, RegDeleteValueW and RegCloseKey.
#include <windows.h>

#include <algorithm>

#include "windows/registry.h"
#include "windows/wide_text.h"
#include "windows/windows_error.h"

namespace kestu::windows {
namespace {

HKEY root_handle(RegistryRoot root) {
  return root == RegistryRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

Err name_not_text() {
  return fail("the registry name is not UTF-8 text");
}

// Owns the handle it is given and closes it on destruction. Copying is deleted because two copies
// would close the same handle twice.
class SystemKey final : public RegistryKey {
 public:
  explicit SystemKey(HKEY key) : key_(key) {}
  ~SystemKey() override { RegCloseKey(key_); }
  SystemKey(const SystemKey&) = delete;
  SystemKey& operator=(const SystemKey&) = delete;

  Result<std::optional<RegistryValue>> value(std::string_view name) const override {
    auto wide_name = to_wide(name);
    if (!wide_name) return name_not_text();
    // The value may grow between asking its size and reading it: ask again.
    std::vector<std::uint8_t> data(64);
    // A value of up to 64 bytes is read by the first call, while a longer one costs another turn
    // with a larger buffer.
    for (;;) {
      DWORD type = 0;
      // Set afresh on each turn, because the call takes the buffer's size here and overwrites it
      // with the size of the value.
      DWORD size = static_cast<DWORD>(data.size());
      const LSTATUS status =
          RegQueryValueExW(key_, wide_name->c_str(), nullptr, &type, data.data(), &size);
      // A missing value is a successful answer holding nullopt, so callers can tell it from a
      // failed read.
      if (status == ERROR_FILE_NOT_FOUND) return std::optional<RegistryValue>();
      if (status == ERROR_MORE_DATA) {
        // Doubling makes the buffer grow whatever size was reported: from 64 bytes, a need of 100
        // gives 128 and a need of 1000 gives 1000.
        data.resize(std::max<std::size_t>(size, data.size() * 2));
        continue;
      }
      if (status != ERROR_SUCCESS) return fail(windows_error_text(status));
      // Drops the unused tail of the buffer; a REG_DWORD leaves 4 of the 64 bytes.
      data.resize(size);
      return std::optional<RegistryValue>(RegistryValue{type, std::move(data)});
    }
  }

  Status set_value(std::string_view name, const RegistryValue& value) override {
    auto wide_name = to_wide(name);
    if (!wide_name) return name_not_text();
    // Type and bytes go out unchanged, so a REG_SZ value must already carry its terminating zero,
    // as string_value() adds it.
    const LSTATUS status = RegSetValueExW(key_, wide_name->c_str(), 0, value.type,
                                          value.data.data(), static_cast<DWORD>(value.data.size()));
    if (status != ERROR_SUCCESS) return fail(windows_error_text(status));
    return {};
  }

  Status delete_value(std::string_view name) override {
    auto wide_name = to_wide(name);
    if (!wide_name) return name_not_text();
    const LSTATUS status = RegDeleteValueW(key_, wide_name->c_str());
    // A value that is already gone counts as deleted, so the call can be repeated.
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
      return fail(windows_error_text(status));
    }
    return {};
  }

 private:
  HKEY key_;
};

class SystemRegistry final : public Registry {
 public:
  KeyOpening open_key(RegistryRoot root, std::string_view path, KeyAccess access) override {
    using Outcome = KeyOpening::Outcome;
    auto wide_path = to_wide(path);
    if (!wide_path) return {Outcome::Failed, nullptr, "the registry path is not UTF-8 text"};
    HKEY key = nullptr;
    LSTATUS status;
    // Reading must not use RegCreateKeyExW, which would create a missing key instead of reporting
    // NotFound. It also asks for query access alone, so keys the user may not change can still be
    // read.
    if (access == KeyAccess::Read) {
      status = RegOpenKeyExW(root_handle(root), wide_path->c_str(), 0, KEY_QUERY_VALUE, &key);
    } else {
      // Opens the key if it exists and otherwise creates it, with any missing parents. Query
      // access is included so that value() works on a key opened for writing.
      status = RegCreateKeyExW(root_handle(root), wide_path->c_str(), 0, nullptr,
                               REG_OPTION_NON_VOLATILE, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr,
                               &key, nullptr);
    }
    // The handle passes to the SystemKey, which closes it.
    if (status == ERROR_SUCCESS) return {Outcome::Opened, std::make_unique<SystemKey>(key), {}};
    if (status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND) {
      return {Outcome::NotFound, nullptr, windows_error_text(status)};
    }
    if (status == ERROR_ACCESS_DENIED) {
      return {Outcome::AccessDenied, nullptr, windows_error_text(status)};
    }
    return {Outcome::Failed, nullptr, windows_error_text(status)};
  }
};

}  // namespace

Registry& system_registry() {
  // Built on the first call; the language makes that initialisation happen once even when several
  // threads arrive together.
  static SystemRegistry registry;
  return registry;
}

}  // namespace kestu::windows
