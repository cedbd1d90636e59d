/*
 * Runs the command-line tools and the Python release server that the updater tests talk to. The
 * server is steered through files: serve, stall and redirect write bodies and marker files under
 * folder/root, and the child process reports back through a port file and a request log.
 * ReleaseServer::start makes the certificates first, then spawns the server and waits for the port
 * file, so url has a real port once a caller holds the object. ReleaseKey runs minisign through
 * the same run helper, and tool output goes to log files in the test's folder.
 */
#include "update_peers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

// POSIX leaves this declaration to the program. spawn hands it on so that a child sees the same
// PATH and other variables.
extern char** environ;

namespace kestu::shell::updater::testing {
namespace {

bool on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    // An empty PATH entry is skipped rather than taken as the current folder.
    if (!folder.empty() && ::access((fs::path(folder) / name).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// Starts argv[0] from PATH with its output in log (appended); -1 on failure.
pid_t spawn(const std::vector<std::string>& argv, const fs::path& log) {
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  // The child finds the end of its arguments by this null pointer. The other pointers borrow from
  // argv, which outlives the spawn call.
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A tool that reads its standard input gets end of file at once instead of holding up the test.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0644);
  // Must follow the open of the log: actions run in the order they were added, and stderr has to
  // copy the log's descriptor, not the inherited stdout.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

bool run(const std::vector<std::string>& argv, const fs::path& log) {
  pid_t pid = spawn(argv, log);
  int status = 0;
  // The pid > 0 test must come first: waitpid(-1) takes whichever child ends and could reap a
  // running release server. Death by a signal counts as failure, like a nonzero exit.
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

bool make_certificates(const fs::path& d) {
  const auto log = d / "openssl.log";
  // A client that connects to an IP address matches it against subjectAltName, so the IP entry is
  // what makes this certificate fit the server's URL.
  write_file(d / "server.ext",
             "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
             "extendedKeyUsage=serverAuth\n");
  const std::vector<std::string> ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                       "-nodes"};
  // Puts the key options between head and tail: {openssl, req} becomes openssl req -newkey ec ...
  // -nodes -keyout ... and so on. With -nodes the key is stored unencrypted, so no passphrase is
  // asked for.
  auto with = [&](std::vector<std::string> head, std::vector<std::string> tail) {
    head.insert(head.end(), ec.begin(), ec.end());
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  const std::string dir = d.string() + "/";
  // The order matters: the x509 step needs ca.key and ca.pem from the first step and server.csr
  // from the second. The chain stops at the first step that fails.
  return run(with({"openssl", "req", "-x509"},
                  {"-keyout", dir + "ca.key", "-out", dir + "ca.pem", "-days", "2", "-subj",
                   "/CN=Kestu Updater Test CA"}),
             log) &&
         run(with({"openssl", "req"}, {"-keyout", dir + "server.key", "-out", dir + "server.csr",
                                       "-subj", "/CN=127.0.0.1"}),
             log) &&
         run({"openssl", "x509", "-req", "-in", dir + "server.csr", "-CA", dir + "ca.pem", "-CAkey",
              dir + "ca.key", "-CAcreateserial", "-out", dir + "server.pem", "-days", "2",
              "-extfile", dir + "server.ext"},
             log);
}

}  // namespace

std::string missing_tools() {
  for (const char* tool : {"python3", "minisign", "openssl"}) {
    if (!on_path(tool))
      return std::string("needs ") + tool + " on PATH (python3, minisign, openssl)";
  }
  return {};
}

fs::path test_folder(const std::string& name) {
  // GoogleTest gives null here outside a running test, so call this from a test body or SetUp.
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string test = std::string(info->test_suite_name()) + "." + info->name();
  // A slash, as in the names of parameterized tests, would split the name into nested folders.
  for (char& c : test) {
    if (c == '/') c = '_';
  }
  auto path = fs::path(::testing::TempDir()) /
              ("kestu-" + name + "-" + std::to_string(::getpid()) + "-" + test);
  fs::remove_all(path);
  fs::create_directories(path);
  return path;
}

void write_file(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as an empty string, so requests() returns no lines while
  // there is no log.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string base64(std::string_view bytes) {
  // EVP_EncodeBlock writes 4 characters for each started group of 3 bytes, then a NUL. For 5 bytes
  // the buffer is 4 * 2 + 1 = 9; the call returns 8 and the resize drops the NUL.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()),
                          static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::unique_ptr<ReleaseServer> ReleaseServer::start(const fs::path& folder, std::string* why,
                                                    TlsVersions versions) {
  // The constructor is private, so make_unique cannot reach it. Owning the object from here on
  // means that an early return below also stops a child that was started.
  std::unique_ptr<ReleaseServer> server(new ReleaseServer(folder));
  fs::create_directories(folder / "root");
  if (!make_certificates(folder)) {
    *why = "openssl could not make the test certificates (see " +
           (folder / "openssl.log").string() + ")";
    return nullptr;
  }
  const auto port_file = folder / "port";
  server->pid_ = spawn({"python3", KESTU_RELEASE_SERVER_SCRIPT, (folder / "root").string(),
                        (folder / "server.pem").string(), (folder / "server.key").string(),
                        port_file.string(), (folder / "requests.log").string(),
                        versions == TlsVersions::UpTo1_1 ? "1.1" : "current"},
                       folder / "server.log");
  if (server->pid_ < 0) {
    *why = "python3 could not be started";
    return nullptr;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!fs::exists(port_file)) {
    int status = 0;
    // WNOHANG returns 0 while the child runs and its pid once it has ended. That call reaps the
    // child, so pid_ is cleared to keep the destructor from signalling a number the system may
    // have reused.
    if (::waitpid(server->pid_, &status, WNOHANG) == server->pid_) {
      server->pid_ = -1;
      *why = "the release server ended: " + read_file(folder / "server.log");
      return nullptr;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      *why = "the release server did not start within 20 s";
      return nullptr;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  server->port_ = std::stoi(read_file(port_file));
  return server;
}

ReleaseServer::~ReleaseServer() {
  // kill with -1 or 0 would reach many processes instead of one child.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  ::waitpid(pid_, &status, 0);
}

std::string ReleaseServer::url(std::string_view path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void ReleaseServer::serve(std::string_view path, std::string_view body, int status) const {
  // path must start with a slash. It is cut off because joining an absolute path with operator/
  // would discard folder_ / "root".
  const auto file = folder_ / "root" / std::string(path.substr(1));
  write_file(file, body);
  const auto status_file = fs::path(file.string() + ".status");
  if (status == 200) {
    // Clears the status of an earlier call for the same path, or a 500 served before would stick
    // to this 200.
    fs::remove(status_file);
  } else {
    write_file(status_file, std::to_string(status));
  }
}

void ReleaseServer::stall(std::string_view path, std::string_view body) const {
  serve(path, body);
  write_file(folder_ / "root" / (std::string(path.substr(1)) + ".stall"), "");
}

void ReleaseServer::redirect(std::string_view path, const std::string& location) const {
  write_file(folder_ / "root" / (std::string(path.substr(1)) + ".location"), location);
}

std::vector<std::string> ReleaseServer::requests() const {
  std::vector<std::string> lines;
  std::stringstream log(read_file(folder_ / "requests.log"));
  std::string line;
  while (std::getline(log, line)) lines.push_back(line);
  return lines;
}

RefusingPort::RefusingPort(bool listening) {
  // Close-on-exec keeps spawned tools from inheriting the socket and holding the port after this
  // object is gone.
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // sin_port is still zero, so the kernel picks a free port and getsockname reads it back. If a
  // step fails, port_ stays 0.
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
      (!listening || ::listen(fd_, 8) == 0))
    port_ = ntohs(address.sin_port);
}

RefusingPort::~RefusingPort() {
  if (fd_ >= 0) ::close(fd_);
}

ReleaseKey::ReleaseKey(fs::path folder) : folder_(std::move(folder)) {
  fs::create_directories(folder_);
  ok_ = run({"minisign", "-G", "-W", "-p", (folder_ / "key.pub").string(), "-s",
             (folder_ / "key.sec").string()},
            folder_ / "minisign.log");
}

std::string ReleaseKey::pubkey_base64() const {
  // The whole key file is encoded, comment line included, not just the key inside it.
  return base64(read_file(folder_ / "key.pub"));
}

std::string ReleaseKey::sign(const fs::path& file, const std::string& trusted_comment,
                             bool legacy) const {
  const auto signature = fs::path(file.string() + ".minisig");
  // Without this, a failed minisign run would hand back the signature of an earlier call for the
  // same file.
  fs::remove(signature);
  std::vector<std::string> argv = {"minisign", "-S",           "-s", (folder_ / "key.sec").string(),
                                   "-m",       file.string(),  "-x", signature.string(),
                                   "-t",       trusted_comment};
  if (legacy) argv.push_back("-l");
  EXPECT_TRUE(run(argv, folder_ / "minisign.log")) << read_file(folder_ / "minisign.log");
  return base64(read_file(signature));
}

}  // namespace kestu::shell::updater::testing
