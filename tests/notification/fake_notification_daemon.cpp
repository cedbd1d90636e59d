// The tests' notification server as a program of its own, for the end-to-end
// test: serves org.freedesktop.Notifications on the session bus, prints
// "ready" and then one JSON line per notice received; a line "click ID" on
// its input sends the click of that notice.
#include <poll.h>
#include <unistd.h>

#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "notification_server.h"

int main() {
  kestu::shell::notification::testing::FakeNotificationServer server;
  std::cout << "ready" << std::endl;
  std::size_t printed = 0;
  std::string input;
  for (;;) {
    auto notices = server.notices();
    for (; printed < notices.size(); ++printed) {
      const auto& n = notices[printed];
      std::cout << nlohmann::json{{"id", printed + 1}, {"app", n.app_name},  {"summary", n.summary},
                                  {"body", n.body},    {"icon", n.app_icon}, {"hints", n.hints}}
                       .dump()
                << std::endl;
    }
    pollfd in{STDIN_FILENO, POLLIN, 0};
    if (::poll(&in, 1, 20) <= 0) continue;
    char buffer[256];
    ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got <= 0) return 0;  // the test went away
    input.append(buffer, static_cast<std::size_t>(got));
    for (auto end = input.find('\n'); end != std::string::npos; end = input.find('\n')) {
      std::string line = input.substr(0, end);
      input.erase(0, end + 1);
      if (line.rfind("click ", 0) == 0) server.emit_action(std::stoul(line.substr(6)), "default");
    }
  }
}
