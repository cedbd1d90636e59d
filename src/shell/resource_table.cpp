#include "shell/resource_table.h"

#include <limits>

namespace kestu::shell {

Result<ResourceId> ResourceTable::add_entry(std::type_index type, std::shared_ptr<void> object) {
  std::lock_guard lock(mutex_);
  // Ids are never reused, so once the last one is out the table takes no more.
  if (next_ == std::numeric_limits<ResourceId>::max()) return fail("no resource ids left");
  const ResourceId rid = next_++;
  entries_.emplace(rid, Entry{type, std::move(object)});
  return rid;
}

std::shared_ptr<void> ResourceTable::find_entry(std::type_index type, ResourceId rid) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(rid);
  if (it == entries_.end() || it->second.type != type) return nullptr;
  return it->second.object;
}

Status ResourceTable::close(ResourceId rid) {
  std::shared_ptr<void> dropped;  // released after the lock: a destructor may be slow
  {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(rid);
    if (it == entries_.end()) return not_found(rid);
    dropped = std::move(it->second.object);
    entries_.erase(it);
  }
  return {};
}

std::size_t ResourceTable::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

Err ResourceTable::not_found(ResourceId rid) {
  return fail("resource " + std::to_string(rid) + " not found");
}

}  // namespace kestu::shell
