// A private network for end-to-end tests: a server and a client network
// namespace joined by a veth pair (192.0.2.2 server, 192.0.2.1 client, no
// default route), ngircd with a throwaway CA in the server namespace, and a
// hosts file for the client side. Needs root.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace kestu::irc::testing {

class TestNetwork {
 public:
  // Empty on success, else why the network cannot be made (the test skips).
  static std::string set_up();
  static void tear_down();

  // Runs fn on a new thread inside the client namespace (network and hosts
  // file) and waits for it.
  static void run_in_client(const std::function<void()>& fn);
  // Enters the server namespace on the calling thread (a peer's own thread).
  static bool enter_server();
  // Whether the calling thread is in the client namespace. Threads inherit
  // the namespace of the thread that starts them.
  static bool in_client();

  static const std::string& ca_pem();        // anchors that sign ngircd's certificate
  static const std::string& other_ca_pem();  // an unrelated authority

  static constexpr const char* kServerAddress = "192.0.2.2";
};

// A TCP peer of the test's own in the server namespace, one connection at a time.
class TestPeer {
 public:
  // Record keeps what it receives; Reset resets the connection at the first bytes.
  enum class Mode { Record, Reset };
  TestPeer(Mode mode, int port);
  ~TestPeer();
  bool listening() const { return listening_.load(); }
  // The bytes received so far over all connections.
  std::string received() const;
  // True when a connection has reached its end of stream.
  bool saw_end() const { return saw_end_.load(); }

 private:
  void serve(int port);
  Mode mode_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> listening_{false};
  std::atomic<bool> saw_end_{false};
  mutable std::mutex mutex_;
  std::string received_;
  std::thread thread_;
};

}  // namespace kestu::irc::testing
