// The Windows registry behind a small interface of our own: open a key under
// one of the two roots the program uses, read a value as its type and bytes,
// set a string value, delete a value. The logic on top (the taskbar theme,
// the start-with-system entry) runs against any Registry, so it is built and
// tested on every platform with MemoryRegistry; Windows builds use the
// system's registry (registry_windows.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace kestu::windows {

enum class RegistryRoot { CurrentUser, LocalMachine };

// "HKEY_CURRENT_USER" or "HKEY_LOCAL_MACHINE", for error texts.
std::string_view root_name(RegistryRoot root);

// Value types by their numbers in the registry (winnt.h).
inline constexpr std::uint32_t kRegString = 1;          // REG_SZ
inline constexpr std::uint32_t kRegBinary = 3;          // REG_BINARY
inline constexpr std::uint32_t kRegDword = 4;           // REG_DWORD, little-endian
inline constexpr std::uint32_t kRegDwordBigEndian = 5;  // REG_DWORD_BIG_ENDIAN
inline constexpr std::uint32_t kRegQword = 11;          // REG_QWORD

// A value as the registry holds it: its type and its data, uninterpreted.
struct RegistryValue {
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;

  bool operator==(const RegistryValue&) const = default;
};

// The number of a REG_DWORD or REG_DWORD_BIG_ENDIAN value of exactly 4 bytes;
// nullopt for any other type or size.
std::optional<std::uint32_t> dword_of(const RegistryValue& value);
// A REG_SZ value of the text: UTF-16 little-endian with its terminating zero.
// nullopt when the text is not UTF-8.
std::optional<RegistryValue> string_value(std::string_view utf8);

// An open key; closed when destroyed. Names are UTF-8 and, as in the
// registry, compared without regard to ASCII case.
class RegistryKey {
 public:
  virtual ~RegistryKey() = default;

  // nullopt when the key has no value of that name.
  virtual Result<std::optional<RegistryValue>> value(std::string_view name) const = 0;
  // Needs a key opened for writing; replaces a value of the same name.
  virtual Status set_value(std::string_view name, const RegistryValue& value) = 0;
  // Needs a key opened for writing; a missing value is fine.
  virtual Status delete_value(std::string_view name) = 0;
};

enum class KeyAccess {
  Read,   // opens an existing key for reading values
  Write,  // also sets and deletes values; the key is created when missing
};

// How opening a key ended. A missing key and refused access are answers the
// callers act on (no theme set, fall back to the user's own root); any other
// failure carries the system's description.
struct KeyOpening {
  enum class Outcome { Opened, NotFound, AccessDenied, Failed };

  Outcome outcome = Outcome::Failed;
  std::unique_ptr<RegistryKey> key;  // set exactly when Opened
  std::string error;                 // the system's description unless Opened
};

class Registry {
 public:
  virtual ~Registry() = default;
  // path: below the root, "\" between its parts. Safe from any thread.
  virtual KeyOpening open_key(RegistryRoot root, std::string_view path, KeyAccess access) = 0;
};

// The system's registry (Windows builds only).
Registry& system_registry();

}  // namespace kestu::windows
