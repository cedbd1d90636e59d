// Objects a page holds by number: the page names a resource id, never a
// pointer, and the ids of one application are never handed out twice.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <utility>

#include "base/result.h"

namespace kestu::shell {

using ResourceId = int;

class ResourceTable {
 public:
  // Takes a made object and gives its id; the lock is held only for the insert.
  template <class T>
  Result<ResourceId> add(std::shared_ptr<T> object) {
    return add_entry(std::type_index(typeid(T)), std::move(object));
  }

  // The object under rid: "resource N not found" when there is none, or when
  // it was made as another kind.
  template <class T>
  Result<std::shared_ptr<T>> get(ResourceId rid) const {
    std::shared_ptr<void> object = find_entry(std::type_index(typeid(T)), rid);
    if (!object) return not_found(rid);
    return std::static_pointer_cast<T>(std::move(object));
  }

  // Drops the table's share; holders of the object keep theirs.
  Status close(ResourceId rid);
  std::size_t size() const;

 private:
  struct Entry {
    std::type_index type;
    std::shared_ptr<void> object;
  };
  Result<ResourceId> add_entry(std::type_index type, std::shared_ptr<void> object);
  std::shared_ptr<void> find_entry(std::type_index type, ResourceId rid) const;
  static Err not_found(ResourceId rid);

  mutable std::mutex mutex_;
  std::map<ResourceId, Entry> entries_;
  ResourceId next_ = 1;
};

}  // namespace kestu::shell
