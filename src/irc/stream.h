// IrcStream: one connection's byte stream, plain TCP or TLS over TCP, behind
// one read/write interface. Owned by one user at a time; destroying it closes
// the socket (a TLS stream sends no close alert of its own).
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string_view>

#include "base/result.h"

namespace kestu::irc {

struct ReadOutcome {
  enum class Kind {
    Data,   // bytes bytes were read
    End,    // the peer closed the stream
    Retry,  // time-out, would-block or interrupted: nothing for now
    Error,  // anything else; the stream is no longer usable
  };
  Kind kind;
  std::size_t bytes = 0;
};

class IrcStream {
 public:
  virtual ~IrcStream() = default;

  virtual ReadOutcome read(char* buffer, std::size_t size) = 0;
  // The whole buffer or an error (a write blocked past the write time-out included).
  virtual Status write_all(std::string_view bytes) = 0;
  virtual Status flush() = 0;
  // The underlying socket, for options, time-outs and waiting.
  virtual int socket_fd() const = 0;
  // Data already decrypted and waiting, which a wait on the socket would miss.
  virtual bool has_buffered_data() const { return false; }
};

// Takes ownership of a connected stream socket.
std::unique_ptr<IrcStream> make_plain_stream(int fd);

// SO_RCVTIMEO / SO_SNDTIMEO; the error is the system's display text.
Status set_read_timeout(int fd, std::chrono::milliseconds timeout);
Status set_write_timeout(int fd, std::chrono::milliseconds timeout);

}  // namespace kestu::irc
