// What a busy IRC server sends in the benchmarks: `lines` PRIVMSG lines of
// about 100 bytes with accented text, CR LF ended, and a peer thread that
// writes them into one end of a socket pair, then closes it.
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <thread>

namespace kestu::bench {

inline std::string irc_flood_bytes(int lines) {
  std::string out;
  for (int i = 0; i < lines; ++i) {
    out += ":nick" + std::to_string(i % 97) +
           "!user@host.example.net PRIVMSG #kestu :uma mensagem de teste com acentuação " +
           std::to_string(i) + "\r\n";
  }
  return out;
}

// `bytes` must outlive the thread.
inline std::thread start_irc_flood(int fd, std::string_view bytes) {
  return std::thread([fd, bytes] {
    std::string_view rest = bytes;
    while (!rest.empty()) {
      const ssize_t n =
          ::send(fd, rest.data(), std::min<std::size_t>(rest.size(), 65536), MSG_NOSIGNAL);
      if (n <= 0) break;
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
    ::close(fd);
  });
}

}  // namespace kestu::bench
