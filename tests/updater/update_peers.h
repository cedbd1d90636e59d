// The updater's real peers for tests: an HTTPS release server on 127.0.0.1
// (Python's http.server behind a throwaway CA made with the openssl tool)
// and a minisign key pair that signs releases with the minisign tool.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kestu::shell::updater::testing {

namespace fs = std::filesystem;

// Empty when python3, minisign and openssl are all on PATH, else why not.
std::string missing_tools();

// A fresh folder for the running test.
fs::path test_folder(const std::string& name);

void write_file(const fs::path& path, std::string_view bytes);
std::string read_file(const fs::path& path);

enum class TlsVersions { Current, UpTo1_1 };

class ReleaseServer {
 public:
  // Makes the certificates under folder and starts the server; nullptr when
  // that fails, with the reason in why. UpTo1_1: the server offers nothing
  // newer than TLS 1.1.
  static std::unique_ptr<ReleaseServer> start(const fs::path& folder, std::string* why,
                                              TlsVersions versions = TlsVersions::Current);
  ~ReleaseServer();

  // "https://127.0.0.1:PORT" followed by path.
  std::string url(std::string_view path) const;
  // What the server answers for path from now on.
  void serve(std::string_view path, std::string_view body, int status = 200) const;
  // path answers with body's length and half of body, then nothing more.
  void stall(std::string_view path, std::string_view body) const;
  // path answers with a redirect to location from now on.
  void redirect(std::string_view path, const std::string& location) const;
  // The paths asked for so far, in order.
  std::vector<std::string> requests() const;
  // The PEM file of the CA that signed the server's certificate.
  fs::path ca_file() const { return folder_ / "ca.pem"; }

 private:
  explicit ReleaseServer(fs::path folder) : folder_(std::move(folder)) {}
  fs::path folder_;
  pid_t pid_ = -1;
  int port_ = 0;
};

// A loopback port bound and never listened on while this lives: a connection
// to it is refused at once, and no other program can be serving there.
// Listening: connections are taken (by the kernel) and never answered.
class RefusingPort {
 public:
  explicit RefusingPort(bool listening = false);
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  // 0 when no port could be bound.
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

class ReleaseKey {
 public:
  // A key pair without password under folder; ok() tells whether it was made.
  explicit ReleaseKey(fs::path folder);
  bool ok() const { return ok_; }
  // The base64 of the public-key file, as the updater's settings hold it.
  std::string pubkey_base64() const;
  // The base64 of the signature file for file with this trusted comment.
  std::string sign(const fs::path& file, const std::string& trusted_comment,
                   bool legacy = false) const;

 private:
  fs::path folder_;
  bool ok_ = false;
};

std::string base64(std::string_view bytes);

}  // namespace kestu::shell::updater::testing
