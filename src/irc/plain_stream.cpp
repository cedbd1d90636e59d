/*
 * Implements the stream interface directly over a connected socket, which the stream owns and
 * closes on destruction. The socket time-outs set here act differently in each direction: an
 * expired receive is reported as Retry, while an expired send makes write_all fail, even if part
 * of the buffer has already gone out.
 */
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/system_error.h"
#include "irc/stream.h"

namespace kestu::irc {
namespace {

class PlainStream final : public IrcStream {
 public:
  explicit PlainStream(int fd) : fd_(fd) {}
  ~PlainStream() override { ::close(fd_); }
  PlainStream(const PlainStream&) = delete;
  PlainStream& operator=(const PlainStream&) = delete;

  ReadOutcome read(char* buffer, std::size_t size) override {
    const ssize_t n = ::recv(fd_, buffer, size, 0);
    if (n > 0) return {ReadOutcome::Kind::Data, static_cast<std::size_t>(n)};
    if (n == 0) return {ReadOutcome::Kind::End};
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
      return {ReadOutcome::Kind::Retry};
    return {ReadOutcome::Kind::Error};
  }

  Status write_all(std::string_view bytes) override {
    while (!bytes.empty()) {
      // MSG_NOSIGNAL: a peer that went away is an error value, not SIGPIPE.
      const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      // Sent bytes have already left the view, so a repeat after an interruption resumes at the
      // first unsent byte.
      if (n < 0 && errno == EINTR) continue;
      // A result of 0 sets no errno, so EPIPE is reported for it.
      if (n <= 0) return fail(system_error_text(n < 0 ? errno : EPIPE));
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
  }

  Status flush() override { return {}; }  // the kernel holds no user-space buffer
  int socket_fd() const override { return fd_; }

 private:
  int fd_;
};

// 1500 ms becomes tv_sec 1 and tv_usec 500000; zero turns the time-out off, so calls may block
// indefinitely.
Status set_timeout(int fd, int option, std::chrono::milliseconds timeout) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  if (::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv) != 0)
    return fail(system_error_text(errno));
  return {};
}

}  // namespace

std::unique_ptr<IrcStream> make_plain_stream(int fd) {
  return std::make_unique<PlainStream>(fd);
}

Status set_read_timeout(int fd, std::chrono::milliseconds timeout) {
  return set_timeout(fd, SO_RCVTIMEO, timeout);
}

Status set_write_timeout(int fd, std::chrono::milliseconds timeout) {
  return set_timeout(fd, SO_SNDTIMEO, timeout);
}

}  // namespace kestu::irc
