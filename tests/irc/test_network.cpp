/*
 * Builds the private network by running ip and openssl through a shell and ngircd as a child
 * process, and keeps the names, folder, certificates and pid in one process-wide state. set_up
 * fills that state and waits until both ports answer; tear_down undoes it. A network namespace is
 * a property of a thread, so client code runs on a short-lived thread that joins the client side,
 * and TestPeer serves from its own thread on the server side. The peer shares atomics and a
 * mutex-guarded buffer with the test thread.
 */
#include "test_network.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kestu::irc::testing {
namespace {

namespace fs = std::filesystem;

// One instance per process, reached through state(). An ngircd of -1 means there is no child to
// stop, and up means tear_down has something to undo.
struct State {
  std::string server_ns, client_ns, veth_server, veth_client;
  fs::path dir;
  pid_t ngircd = -1;
  std::string ca, other_ca;
  bool up = false;
};
State& state() {
  static State s;
  return s;
}

// True just when the shell ran the command and it exited with 0. The output is discarded, so
// callers supply their own error text.
bool sh(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write_file(const fs::path& p, const std::string& text) {
  std::ofstream out(p);
  out << text;
}

bool enter_namespace(const std::string& name) {
  const int fd = ::open(("/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // Moves the calling thread alone; threads that already run stay where they are. The descriptor
  // can be closed afterwards, since the thread itself now holds the namespace.
  const bool ok = ::setns(fd, CLONE_NEWNET) == 0;
  ::close(fd);
  return ok;
}

// The client side sees the namespace's hosts file, as `ip netns exec` arranges it.
bool enter_client() {
  if (!enter_namespace(state().client_ns)) return false;
  // The order matters: the thread first gets its own mount namespace, then its mounts are made
  // slaves so that nothing propagates back to the host, and then the hosts file is bound. Without
  // the first two steps the bind would replace /etc/hosts outside this thread as well.
  if (::unshare(CLONE_NEWNS | CLONE_FS) != 0) return false;
  if (::mount(nullptr, "/", nullptr, MS_SLAVE | MS_REC, nullptr) != 0) return false;
  const std::string hosts = "/etc/netns/" + state().client_ns + "/hosts";
  return ::mount(hosts.c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) == 0;
}

bool port_answers(int port) {
  bool ok = false;
  // Probes from the client side, so a success also proves the veth link. ok stays false when the
  // namespace cannot be entered. Just the TCP connect is tested, even on the TLS port.
  TestNetwork::run_in_client([&] {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, TestNetwork::kServerAddress, &a.sin_addr);
    ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
  });
  return ok;
}

// Makes two unrelated self-signed authorities and one server certificate signed by the first. The
// signing comes last because it needs both ca.pem and server.csr. The certificate covers the name
// irc.test and the address 192.0.2.2.
bool make_certificates(const fs::path& d) {
  const std::string key = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes ";
  write_file(d / "server.ext",
             "subjectAltName=DNS:irc.test,IP:192.0.2.2\nbasicConstraints=CA:FALSE\n"
             "extendedKeyUsage=serverAuth\n");
  const std::string in = "cd " + d.string() + " && ";
  return sh(in + "openssl req -x509" + key +
            "-keyout ca.key -out ca.pem -days 2 -subj '/CN=Kestu Test CA'") &&
         sh(in + "openssl req -x509" + key +
            "-keyout other.key -out other.pem -days 2 -subj '/CN=Unrelated CA'") &&
         sh(in + "openssl req" + key + "-keyout server.key -out server.csr -subj /CN=irc.test") &&
         sh(in + "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial " +
            "-out server.pem -days 2 -extfile server.ext");
}

// Namespaces left by a test process that was killed before its tear-down.
void remove_stale_namespaces() {
  std::error_code ec;
  // With an error code, a missing /run/netns gives an empty loop instead of an exception.
  for (const auto& entry : fs::directory_iterator("/run/netns", ec)) {
    const std::string name = entry.path().filename().string();
    // "kirc-s-" and "kirc-c-" are seven characters long, so "kirc-c-4242" yields pid 4242, and a
    // name under eight characters holds no pid. A namespace whose process still exists is kept,
    // since a parallel test run may be using it.
    if (name.rfind("kirc-", 0) != 0 || name.size() < 8) continue;
    const std::string pid = name.substr(7);
    if (fs::exists("/proc/" + pid)) continue;
    sh("ip netns del " + name);
    fs::remove_all("/etc/netns/" + name, ec);
  }
}

}  // namespace

std::string TestNetwork::set_up() {
  State& s = state();
  if (s.up) return {};
  if (::geteuid() != 0) return "needs root to create network namespaces";
  if (!sh("command -v ngircd") || !sh("command -v openssl")) return "needs ngircd and openssl";
  remove_stale_namespaces();
  // The pid in each name keeps parallel test processes apart and lets remove_stale_namespaces tell
  // whose namespaces are left over.
  const std::string tag = std::to_string(::getpid());
  s.server_ns = "kirc-s-" + tag;
  s.client_ns = "kirc-c-" + tag;
  s.veth_server = "kis" + tag;
  s.veth_client = "kic" + tag;
  s.dir = fs::temp_directory_path() / ("kestu-irc-" + tag);
  fs::create_directories(s.dir);
  s.up = true;  // from here tear_down cleans up whatever exists

  const auto& S = s.server_ns;
  const auto& C = s.client_ns;
  // The chain stops at the first failure. The pair is created here and each end is then moved;
  // addresses and the up state are set after the move because an interface loses them when it
  // changes namespace.
  const bool net = sh("ip netns add " + S) && sh("ip netns add " + C) &&
                   sh("ip link add " + s.veth_server + " type veth peer name " + s.veth_client) &&
                   sh("ip link set " + s.veth_server + " netns " + S) &&
                   sh("ip link set " + s.veth_client + " netns " + C) &&
                   sh("ip -n " + S + " addr add 192.0.2.2/24 dev " + s.veth_server) &&
                   sh("ip -n " + C + " addr add 192.0.2.1/24 dev " + s.veth_client) &&
                   sh("ip -n " + S + " link set " + s.veth_server + " up") &&
                   sh("ip -n " + C + " link set " + s.veth_client + " up") &&
                   sh("ip -n " + S + " link set lo up") && sh("ip -n " + C + " link set lo up");
  if (!net) return "cannot create network namespaces and a veth pair";

  fs::create_directories("/etc/netns/" + C);
  write_file("/etc/netns/" + C + "/hosts",
             "192.0.2.2 irc.test other.test\n"
             "192.0.2.2 mixed.test\n"
             "10.0.0.1 mixed.test\n");

  if (!make_certificates(s.dir)) return "openssl cannot make the test certificates";
  s.ca = read_file(s.dir / "ca.pem");
  s.other_ca = read_file(s.dir / "other.pem");

  write_file(s.dir / "motd", "kestu test\n");
  // Port 6667 is plain and 6697 is TLS. The per-address connection limit is lifted because the
  // test clients all come from 192.0.2.1.
  write_file(s.dir / "ngircd.conf",
             "[Global]\nName = irc.test\nInfo = Kestu test\nListen = 192.0.2.2\nPorts = 6667\n"
             "MotdFile = " +
                 (s.dir / "motd").string() +
                 "\n"
                 "[Limits]\nMaxConnectionsIP = 0\n"
                 "[Options]\nPAM = no\nDNS = no\nIdent = no\n"
                 "[SSL]\nCertFile = " +
                 (s.dir / "server.pem").string() +
                 "\n"
                 "KeyFile = " +
                 (s.dir / "server.key").string() + "\nPorts = 6697\n");
  // ip netns exec replaces itself with ngircd, and -n keeps ngircd in the foreground, so this pid
  // is the server's own and tear_down can signal and reap it.
  s.ngircd = ::fork();
  if (s.ngircd == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    const std::string conf = (s.dir / "ngircd.conf").string();
    ::execlp("ip", "ip", "netns", "exec", S.c_str(), "ngircd", "-n", "-f", conf.c_str(),
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // The deadline is looked at after a failed probe, so a server that exits at once is noticed when
  // the ten seconds are over.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!(port_answers(6667) && port_answers(6697))) {
    if (std::chrono::steady_clock::now() > deadline) return "ngircd did not start listening";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return {};
}

void TestNetwork::tear_down() {
  State& s = state();
  if (!s.up) return;
  // The server is reaped before its namespace is deleted, because a living process would keep the
  // namespace in being. The later steps ignore failures, so this also works after a set_up that
  // stopped halfway.
  if (s.ngircd > 0) {
    ::kill(s.ngircd, SIGTERM);
    ::waitpid(s.ngircd, nullptr, 0);
    s.ngircd = -1;
  }
  sh("ip netns del " + s.server_ns);
  sh("ip netns del " + s.client_ns);
  std::error_code ignored;
  fs::remove_all("/etc/netns/" + s.client_ns, ignored);
  fs::remove_all(s.dir, ignored);
  s.up = false;
}

void TestNetwork::run_in_client(const std::function<void()>& fn) {
  // A fresh thread leaves the caller's own namespaces untouched and takes the changes with it when
  // it ends. If the client side cannot be entered, fn is not called and nothing is reported, so a
  // caller has to record that fn ran.
  std::thread t([&] {
    if (enter_client()) fn();
  });
  t.join();
}

bool TestNetwork::enter_server() {
  return enter_namespace(state().server_ns);
}

bool TestNetwork::in_client() {
  struct stat own {
  }, client{};
  // thread-self, not self: the latter would show the main thread's namespace. Two paths name the
  // same namespace when both device and inode agree.
  if (!state().up || ::stat("/proc/thread-self/ns/net", &own) != 0 ||
      ::stat(("/run/netns/" + state().client_ns).c_str(), &client) != 0) {
    return false;
  }
  return own.st_dev == client.st_dev && own.st_ino == client.st_ino;
}

const std::string& TestNetwork::ca_pem() {
  return state().ca;
}
const std::string& TestNetwork::other_ca_pem() {
  return state().other_ca;
}

TestPeer::TestPeer(Mode mode, int port) : mode_(mode) {
  // Waits up to five seconds for serve to listen. If serve gives up earlier, listening_ stays
  // false and the constructor still returns, so tests check listening().
  thread_ = std::thread([this, port] { serve(port); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!listening_ && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

TestPeer::~TestPeer() {
  // serve sees the flag within one 20 ms poll, except in Reset mode, where it may first wait up to
  // five seconds for a silent client.
  stop_ = true;
  thread_.join();
}

std::string TestPeer::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

void TestPeer::serve(int port) {
  // Must come before the socket is made: a socket belongs to the namespace its thread is in at
  // creation.
  if (!TestNetwork::enter_server()) return;
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  ::inet_pton(AF_INET, TestNetwork::kServerAddress, &a.sin_addr);
  if (::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::listen(listener, 16) != 0) {
    ::close(listener);
    return;
  }
  // Set after listen has succeeded, so a client that waits for it can connect even before accept
  // runs.
  listening_ = true;
  while (!stop_) {
    pollfd p{listener, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    const int conn = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (conn < 0) continue;
    if (mode_ == Mode::Reset) {
      // Resets once the client has spoken, so its connect has surely completed.
      pollfd q{conn, POLLIN, 0};
      ::poll(&q, 1, 5000);
      const linger hard{1, 0};  // close with RST
      ::setsockopt(conn, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
      ::close(conn);
      continue;
    }
    char buffer[4096];
    while (!stop_) {
      pollfd q{conn, POLLIN, 0};
      if (::poll(&q, 1, 20) <= 0) continue;
      const ssize_t n = ::recv(conn, buffer, sizeof buffer, 0);
      // Zero is an orderly end and a negative value an error; both end this connection, and the
      // outer loop takes the next one.
      if (n <= 0) {
        saw_end_ = true;
        break;
      }
      // Locked after recv, so received() does not wait for the network.
      std::lock_guard lock(mutex_);
      received_.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(conn);
  }
  ::close(listener);
}

}  // namespace kestu::irc::testing
