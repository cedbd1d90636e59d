/*
 * Keeps a registry in memory as a map from root and path to named values, with per-root switches
 * that deny writes or make opening fail. Keys handed out by open_key share the state with the
 * registry, so a write through one shows up in get and in other open keys, and the state lives on
 * while a key is held. Paths and value names are folded before each lookup, and one mutex guards
 * the maps and sets.
 */
#include "windows/memory_registry.h"

#include <algorithm>

namespace kestu::windows {
namespace {

// Lowers ASCII letters only, so "Foo" and "FOO" meet in one entry while bytes above 0x7F must
// match exactly.
std::string folded(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return out;
}

using Values = std::map<std::string, RegistryValue>;
using KeyName = std::pair<RegistryRoot, std::string>;

}  // namespace

struct MemoryRegistry::State {
  mutable std::mutex mutex;
  std::map<KeyName, Values> keys;
  std::set<RegistryRoot> denied_writes;
  std::set<RegistryRoot> broken;
};

namespace {

class MemoryKey final : public RegistryKey {
 public:
  MemoryKey(std::shared_ptr<MemoryRegistry::State> state, KeyName name, bool writable)
      : state_(std::move(state)), name_(std::move(name)), writable_(writable) {}

  Result<std::optional<RegistryValue>> value(std::string_view name) const override {
    std::lock_guard lock(state_->mutex);
    auto key = state_->keys.find(name_);
    // A missing key is a failure; a missing value in an existing key is a success holding an empty
    // optional.
    if (key == state_->keys.end()) return fail("the key was deleted");
    auto found = key->second.find(folded(name));
    if (found == key->second.end()) return std::optional<RegistryValue>();
    return std::optional<RegistryValue>(found->second);
  }

  Status set_value(std::string_view name, const RegistryValue& value) override {
    // The flag is fixed when the key is opened, so it needs no lock, and a later deny_writes does
    // not affect this key.
    if (!writable_) return fail("Access is denied.");
    std::lock_guard lock(state_->mutex);
    state_->keys[name_][folded(name)] = value;
    return {};
  }

  Status delete_value(std::string_view name) override {
    if (!writable_) return fail("Access is denied.");
    std::lock_guard lock(state_->mutex);
    auto key = state_->keys.find(name_);
    if (key != state_->keys.end()) key->second.erase(folded(name));
    return {};
  }

 private:
  std::shared_ptr<MemoryRegistry::State> state_;
  KeyName name_;
  bool writable_;
};

}  // namespace

MemoryRegistry::MemoryRegistry() : state_(std::make_shared<State>()) {}

KeyOpening MemoryRegistry::open_key(RegistryRoot root, std::string_view path, KeyAccess access) {
  using Outcome = KeyOpening::Outcome;
  std::lock_guard lock(state_->mutex);
  // Tested first, so a broken root gives Failed even where the write would be denied or the key is
  // absent.
  if (state_->broken.contains(root)) {
    return {Outcome::Failed, nullptr, "The registry cannot read the hive."};
  }
  KeyName name{root, folded(path)};
  const bool write = access == KeyAccess::Write;
  if (write && state_->denied_writes.contains(root)) {
    return {Outcome::AccessDenied, nullptr, "Access is denied."};
  }
  if (!state_->keys.contains(name)) {
    if (!write) return {Outcome::NotFound, nullptr, "The system cannot find the file specified."};
    // Indexing inserts an empty key, which later read opens will find.
    state_->keys[name];
  }
  return {Outcome::Opened, std::make_unique<MemoryKey>(state_, std::move(name), write), {}};
}

void MemoryRegistry::put(RegistryRoot root, std::string_view path, std::string_view name,
                         RegistryValue value) {
  std::lock_guard lock(state_->mutex);
  // Ignores the denied and broken sets, so such a root can still be filled; an existing value is
  // replaced.
  state_->keys[{root, folded(path)}][folded(name)] = std::move(value);
}

void MemoryRegistry::add_key(RegistryRoot root, std::string_view path) {
  std::lock_guard lock(state_->mutex);
  state_->keys[{root, folded(path)}];
}

std::optional<RegistryValue> MemoryRegistry::get(RegistryRoot root, std::string_view path,
                                                 std::string_view name) const {
  std::lock_guard lock(state_->mutex);
  auto key = state_->keys.find({root, folded(path)});
  // An absent key and an absent value look the same to the caller.
  if (key == state_->keys.end()) return std::nullopt;
  auto found = key->second.find(folded(name));
  if (found == key->second.end()) return std::nullopt;
  return found->second;
}

std::size_t MemoryRegistry::value_count(RegistryRoot root) const {
  std::lock_guard lock(state_->mutex);
  std::size_t count = 0;
  for (const auto& [name, values] : state_->keys) {
    if (name.first == root) count += values.size();
  }
  return count;
}

void MemoryRegistry::deny_writes(RegistryRoot root) {
  std::lock_guard lock(state_->mutex);
  state_->denied_writes.insert(root);
}

void MemoryRegistry::break_root(RegistryRoot root) {
  std::lock_guard lock(state_->mutex);
  state_->broken.insert(root);
}

}  // namespace kestu::windows
