// Irc: the process's registry of IRC connections, id → sending side of the
// connection's outgoing queue. One mutex guards it; it is never held across I/O.
#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <string>

#include "base/result.h"
#include "irc/outgoing_queue.h"

namespace kestu::irc {

inline constexpr const char* kIdInvalid = "id inválido";
inline constexpr const char* kConnectionExists = "conexão já existe";
inline constexpr const char* kConnectionLimit = "limite de conexões atingido";
inline constexpr const char* kConnectionNotFound = "conexão não encontrada";
inline constexpr const char* kConnectionClosed = "conexão fechada";

// 1 to 64 bytes of A–Z, a–z, 0–9, ".", "_" and "-".
Status validate_id(std::string_view id);

class Irc {
 public:
  // Connections open or still being opened.
  static constexpr std::size_t kMaxConnections = 8;

  enum class Queued { Yes, NotFound, ReceiverGone };

  // Under one holding: the duplicate test, then the limit, then the insertion.
  Status insert(const std::string& id, OutgoingSender sender);
  // Removes by key alone.
  void remove(const std::string& id);
  // Puts item into the queue of id while holding the lock.
  Queued queue(const std::string& id, IrcOutgoing item);

  std::size_t size() const;
  bool contains(const std::string& id) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, OutgoingSender, std::less<>> entries_;
};

}  // namespace kestu::irc
