// A registry held in memory, for running the registry logic where there is
// no Windows registry (tests). Keys and value names are compared without
// regard to ASCII case, as the registry does; a key opened for reading does
// not change, one opened for writing sees and makes changes at once.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "windows/registry.h"

namespace kestu::windows {

class MemoryRegistry final : public Registry {
 public:
  MemoryRegistry();

  KeyOpening open_key(RegistryRoot root, std::string_view path, KeyAccess access) override;

  // Arranging and inspecting the contents directly, past any refusal below.
  void put(RegistryRoot root, std::string_view path, std::string_view name, RegistryValue value);
  void add_key(RegistryRoot root, std::string_view path);
  std::optional<RegistryValue> get(RegistryRoot root, std::string_view path,
                                   std::string_view name) const;
  // Every value under the root, in all keys.
  std::size_t value_count(RegistryRoot root) const;

  // Opening any key of the root for writing answers AccessDenied, as
  // HKEY_LOCAL_MACHINE does for a user without administrator rights.
  void deny_writes(RegistryRoot root);
  // Opening any key of the root fails outright, as an unreadable hive would.
  void break_root(RegistryRoot root);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace kestu::windows
