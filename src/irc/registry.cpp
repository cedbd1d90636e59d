/*
 * Maps ids to sender handles under one mutex, so the checks and insertion in insert, and the
 * lookup and push in queue, each happen as one step. insert does not check the form of an id;
 * validate_id is a separate call.
 */
#include "irc/registry.h"

namespace kestu::irc {

Status validate_id(std::string_view id) {
  if (id.empty() || id.size() > 64) return fail(kIdInvalid);
  for (char c : id) {
    const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                         (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
    if (!allowed) return fail(kIdInvalid);
  }
  return {};
}

Status Irc::insert(const std::string& id, OutgoingSender sender) {
  std::lock_guard lock(mutex_);
  // Tested before the limit, so a repeated id gets the duplicate error even when eight entries
  // exist.
  if (entries_.contains(id)) return fail(kConnectionExists);
  if (entries_.size() >= kMaxConnections) return fail(kConnectionLimit);
  entries_.emplace(id, std::move(sender));
  return {};
}

void Irc::remove(const std::string& id) {
  // Locals are destroyed in reverse order, so declaring this before the lock makes its release
  // come last.
  OutgoingSender dropped;  // released after the lock
  std::lock_guard lock(mutex_);
  if (auto it = entries_.find(id); it != entries_.end()) {
    dropped = std::move(it->second);
    entries_.erase(it);
  }
}

Irc::Queued Irc::queue(const std::string& id, IrcOutgoing item) {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(id);
  if (it == entries_.end()) return Queued::NotFound;
  return it->second.send(std::move(item)) ? Queued::Yes : Queued::ReceiverGone;
}

std::size_t Irc::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

bool Irc::contains(const std::string& id) const {
  std::lock_guard lock(mutex_);
  return entries_.contains(id);
}

}  // namespace kestu::irc
