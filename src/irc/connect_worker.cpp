/*
 * Turns a host and port into an open stream in one blocking call. The host becomes a list of
 * endpoints, the list is refused as a whole if one address is blocked, and the endpoints are then
 * tried in order until one connects. The addresses checked are the ones connected to, because the
 * name is resolved once and the copies are kept. The descriptor belongs to this code until a plain
 * or TLS stream takes it, so each earlier failure has to close it.
 */
#include "irc/connect_worker.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "irc/host_policy.h"
#include "irc/ip_address.h"
#include "irc/tls_stream.h"

namespace kestu::irc {
namespace {

using std::chrono::milliseconds;
// Applies to each address, not to the whole call: three addresses that never answer take about 45
// s.
constexpr milliseconds kConnectTimeout{15'000};
constexpr milliseconds kHandshakeIoTimeout{15'000};
constexpr milliseconds kWriteTimeout{15'000};
// Same value as kIdleWaitMs in connection.cpp, which is described there as this time-out; change
// both together.
constexpr milliseconds kIdleReadTimeout{100};

// The storage holds either family, so IPv4 and IPv6 results share one list; length is the size of
// the structure really stored.
struct Endpoint {
  sockaddr_storage address{};
  socklen_t length = 0;
  int family = AF_UNSPEC;
};

Endpoint endpoint_of(const IpAddress& ip, std::uint16_t port) {
  Endpoint e;
  if (ip.is_v6) {
    sockaddr_in6 in6{};
    in6.sin6_family = AF_INET6;
    // Only the port needs converting; the octets are already in network order.
    in6.sin6_port = htons(port);
    std::memcpy(&in6.sin6_addr, ip.octets.data(), 16);
    std::memcpy(&e.address, &in6, sizeof in6);
    e.length = sizeof in6;
    e.family = AF_INET6;
  } else {
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(port);
    std::memcpy(&in.sin_addr, ip.octets.data(), 4);
    std::memcpy(&e.address, &in, sizeof in);
    e.length = sizeof in;
    e.family = AF_INET;
  }
  return e;
}

// Literals stand for themselves; every other text, brackets included, goes to
// the system resolver.
Result<std::vector<Endpoint>> resolve(const std::string& host, std::uint16_t port) {
  if (auto literal = parse_ip_literal(host))
    return std::vector<Endpoint>{endpoint_of(*literal, port)};

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Without a socket type the resolver may list one address several times, and connect_one would
  // repeat the same attempt.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0)
    return fail(kCannotResolve);
  std::vector<Endpoint> endpoints;
  for (addrinfo* ai = found; ai != nullptr; ai = ai->ai_next) {
    Endpoint e;
    // Copied because freeaddrinfo releases the list; the resolver's order is kept and becomes the
    // order of attempts.
    std::memcpy(&e.address, ai->ai_addr, ai->ai_addrlen);
    e.length = ai->ai_addrlen;
    e.family = ai->ai_family;
    endpoints.push_back(e);
  }
  ::freeaddrinfo(found);
  return endpoints;
}

// One attempt: non-blocking connect, back to blocking, then up to 15 s for it
// to complete. The connected socket, or -1.
int connect_one(const Endpoint& e) {
  const int fd = ::socket(e.family, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) return -1;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
    ::close(fd);
    return -1;
  }
  const int started = ::connect(fd, reinterpret_cast<const sockaddr*>(&e.address), e.length);
  // errno is read before fcntl below can overwrite it.
  const bool in_progress = started != 0 && errno == EINPROGRESS;
  if ((started != 0 && !in_progress) || ::fcntl(fd, F_SETFL, flags) != 0) {
    ::close(fd);
    return -1;
  }
  if (in_progress) {
    pollfd p{fd, POLLOUT, 0};
    // A fixed deadline keeps signals from extending the wait: interrupted after 4 s, the next poll
    // gets about 11,000 ms.
    const auto deadline = std::chrono::steady_clock::now() + kConnectTimeout;
    for (;;) {
      const auto left =
          std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
      // With no time left poll is skipped, since a negative time-out would make it wait forever; 0
      // then counts as timed out.
      const int ready = left.count() > 0 ? ::poll(&p, 1, static_cast<int>(left.count())) : 0;
      if (ready < 0 && errno == EINTR) continue;
      int error = 0;
      socklen_t len = sizeof error;
      // POLLOUT is also reported for a failed connect, so only SO_ERROR tells success from
      // failure.
      if (ready <= 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error != 0) {
        ::close(fd);
        return -1;
      }
      break;
    }
  }
  return fd;
}

}  // namespace

Result<std::unique_ptr<IrcStream>> irc_open_stream(const std::string& host, std::uint16_t port,
                                                   bool tls, const TrustAnchors& anchors) {
  // 1-2. resolve, and refuse the host if any address is not public
  auto endpoints = KESTU_TRY(resolve(host, port));
  // An empty list would pass the loop below unchecked.
  if (endpoints.empty()) return fail(kHostBlocked);
  for (const Endpoint& e : endpoints) {
    // An address of a family other than IPv4 or IPv6 gives no value and counts as blocked.
    const auto ip = ip_address_of(reinterpret_cast<const sockaddr*>(&e.address));
    if (!ip || is_blocked_addr(*ip)) return fail(kHostBlocked);
  }

  // 3. each address in turn
  int fd = -1;
  for (const Endpoint& e : endpoints) {
    if ((fd = connect_one(e)) >= 0) break;
  }
  if (fd < 0) return fail(kCannotConnect);

  // 4. small interactive writes go out at once
  const int on = 1;
  (void)::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);

  // 5. bounded reads and writes while the connection is set up
  auto bounded = set_read_timeout(fd, kHandshakeIoTimeout);
  if (bounded) bounded = set_write_timeout(fd, kWriteTimeout);
  if (!bounded) {
    ::close(fd);
    return std::move(bounded).take_error();
  }

  // 6. plain: idle reads give way after 100 ms
  if (!tls) {
    // Replaces the 15 s read limit from setup; the write limit stays.
    if (auto idle = set_read_timeout(fd, kIdleReadTimeout); !idle) {
      ::close(fd);
      return std::move(idle).take_error();
    }
    return make_plain_stream(fd);
  }
  // 7. TLS (owns fd from here)
  return start_tls(fd, host, anchors);
}

}  // namespace kestu::irc
