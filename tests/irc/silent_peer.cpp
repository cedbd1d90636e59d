#include "silent_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

#include "test_network.h"

namespace kestu::irc::testing {
namespace {

sockaddr_in server_address(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  ::inet_pton(AF_INET, TestNetwork::kServerAddress, &a.sin_addr);
  return a;
}

}  // namespace

SilentPeer::SilentPeer(int port) {
  const sockaddr_in address = server_address(port);
  bool listening = false;
  // A socket belongs to the namespace it was made in, whichever thread uses it later.
  TestNetwork::run_in_client([&] {
    if (!TestNetwork::enter_server()) return;
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // A backlog of 0 holds one completed connection; with it queued, the
    // listener answers no further SYN.
    listening = ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                ::listen(listener_, 0) == 0;
  });
  if (!listening) return;
  TestNetwork::run_in_client([&] {
    filler_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ready_ = ::connect(filler_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  });
}

SilentPeer::~SilentPeer() {
  if (filler_ >= 0) ::close(filler_);
  if (listener_ >= 0) ::close(listener_);
}

}  // namespace kestu::irc::testing
