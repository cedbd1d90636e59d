#include "irc/tls_stream.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "base/system_error.h"
#include "irc/ip_address.h"
#include "irc/tls_error.h"

namespace kestu::irc {
namespace {

struct SslCtxFree {
  void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
};
struct SslFree {
  void operator()(SSL* ssl) const { SSL_free(ssl); }
};
using SslCtxPtr = std::unique_ptr<SSL_CTX, SslCtxFree>;
using SslPtr = std::unique_ptr<SSL, SslFree>;

// A socket BIO that writes with MSG_NOSIGNAL, so a vanished peer is an error
// value rather than a SIGPIPE that would end the process.
int quiet_write(BIO* bio, const char* data, int size) {
  const ssize_t n = ::send(static_cast<int>(BIO_get_fd(bio, nullptr)), data,
                           static_cast<std::size_t>(size), MSG_NOSIGNAL);
  BIO_clear_retry_flags(bio);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
    BIO_set_retry_write(bio);
  }
  return static_cast<int>(n);
}

int quiet_read(BIO* bio, char* data, int size) {
  const ssize_t n =
      ::recv(static_cast<int>(BIO_get_fd(bio, nullptr)), data, static_cast<std::size_t>(size), 0);
  BIO_clear_retry_flags(bio);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
    BIO_set_retry_read(bio);
  }
  return static_cast<int>(n);
}

int quiet_puts(BIO* bio, const char* text) {
  return quiet_write(bio, text, static_cast<int>(std::char_traits<char>::length(text)));
}

const BIO_METHOD* quiet_socket_method() {
  static BIO_METHOD* method = [] {
    BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK | BIO_TYPE_DESCRIPTOR,
                                 "kestu irc socket");
    const BIO_METHOD* socket = BIO_s_socket();
    BIO_meth_set_write(m, quiet_write);
    BIO_meth_set_read(m, quiet_read);
    BIO_meth_set_puts(m, quiet_puts);
    // fd bookkeeping, flush and close flags as the plain socket BIO does them.
    BIO_meth_set_ctrl(m, BIO_meth_get_ctrl(socket));
    BIO_meth_set_create(m, BIO_meth_get_create(socket));
    BIO_meth_set_destroy(m, BIO_meth_get_destroy(socket));
    return m;
  }();
  return method;
}

class TlsStream final : public IrcStream {
 public:
  TlsStream(SslCtxPtr ctx, SslPtr ssl, int fd)
      : ctx_(std::move(ctx)), ssl_(std::move(ssl)), fd_(fd) {}
  ~TlsStream() override {
    ssl_.reset();  // no close alert: just the socket goes
    ::close(fd_);
  }
  TlsStream(const TlsStream&) = delete;
  TlsStream& operator=(const TlsStream&) = delete;

  ReadOutcome read(char* buffer, std::size_t size) override {
    ERR_clear_error();
    const int n = SSL_read(ssl_.get(), buffer, static_cast<int>(size));
    if (n > 0) return {ReadOutcome::Kind::Data, static_cast<std::size_t>(n)};
    switch (SSL_get_error(ssl_.get(), n)) {
      case SSL_ERROR_ZERO_RETURN:
        return {ReadOutcome::Kind::End};
      case SSL_ERROR_WANT_READ:
      case SSL_ERROR_WANT_WRITE:
        return {ReadOutcome::Kind::Retry};
      default:
        ERR_clear_error();
        return {ReadOutcome::Kind::Error};
    }
  }

  Status write_all(std::string_view bytes) override {
    ERR_clear_error();
    // Without partial writes SSL_write returns only once everything is sent.
    if (bytes.empty()) return {};
    const int n = SSL_write(ssl_.get(), bytes.data(), static_cast<int>(bytes.size()));
    if (n > 0) return {};
    const int error = SSL_get_error(ssl_.get(), n);
    if (error == SSL_ERROR_WANT_WRITE || error == SSL_ERROR_WANT_READ) {
      ERR_clear_error();
      return fail(system_error_text(EAGAIN));
    }
    return fail(tls_error_text());
  }

  Status flush() override { return {}; }  // records go to the socket as they are made
  int socket_fd() const override { return fd_; }
  bool has_buffered_data() const override { return SSL_pending(ssl_.get()) > 0; }

 private:
  SslCtxPtr ctx_;
  SslPtr ssl_;
  int fd_;
};

// Closes fd unless released; the TLS objects clean up through their own owners.
struct FdGuard {
  int fd;
  ~FdGuard() {
    if (fd >= 0) ::close(fd);
  }
  int release() { return std::exchange(fd, -1); }
};

}  // namespace

bool is_tls_dns_name(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  std::size_t label_start = 0;
  for (std::size_t i = 0; i <= host.size(); ++i) {
    if (i == host.size() || host[i] == '.') {
      const std::string_view label = host.substr(label_start, i - label_start);
      if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') {
        return false;
      }
      label_start = i + 1;
      continue;
    }
    const char c = host[i];
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

Result<std::unique_ptr<IrcStream>> start_tls(int fd, const std::string& host,
                                             const TrustAnchors& anchors) {
  FdGuard guard{fd};
  ERR_clear_error();

  // a. the anchors, loaded anew for this connection
  auto store = anchors.make_store();
  if (!store) return std::move(store).take_error();

  // b. a client configuration of its own: TLS 1.3 and 1.2, peer verified, no client certificate
  SslCtxPtr ctx(SSL_CTX_new(TLS_client_method()));
  if (!ctx) return fail(tls_error_text());
  if (SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION) != 1 ||
      SSL_CTX_set_max_proto_version(ctx.get(), TLS1_3_VERSION) != 1) {
    return fail(tls_error_text());
  }
  SSL_CTX_set_cert_store(ctx.get(), store->release());
  SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
  // A server that closes without a close alert has simply ended the stream.
  SSL_CTX_set_options(ctx.get(), SSL_OP_IGNORE_UNEXPECTED_EOF | SSL_OP_NO_RENEGOTIATION);

  // c. the name the certificate must be valid for
  const auto literal = parse_ip_literal(host);
  if (!literal && !is_tls_dns_name(host)) return fail("host inválido");

  // d. the connection state for that name
  SslPtr ssl(SSL_new(ctx.get()));
  if (!ssl) return fail(tls_error_text());
  X509_VERIFY_PARAM* param = SSL_get0_param(ssl.get());
  X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  if (literal) {
    if (X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) != 1) return fail(tls_error_text());
  } else {
    if (X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size()) != 1 ||
        SSL_set_tlsext_host_name(ssl.get(), host.c_str()) != 1) {
      return fail(tls_error_text());
    }
  }
  BIO* bio = BIO_new(quiet_socket_method());
  if (!bio) return fail(tls_error_text());
  BIO_set_fd(bio, fd, BIO_NOCLOSE);
  SSL_set_bio(ssl.get(), bio, bio);

  // e. the handshake; each socket read or write is bounded by the 15 s time-outs
  if (SSL_connect(ssl.get()) != 1 || SSL_get_verify_result(ssl.get()) != X509_V_OK) {
    ERR_clear_error();
    return fail(kTlsFailed);
  }
  // f. from now on an idle read gives way after 100 ms
  KESTU_TRY_VOID(set_read_timeout(fd, std::chrono::milliseconds(100)));
  return std::unique_ptr<IrcStream>(
      std::make_unique<TlsStream>(std::move(ctx), std::move(ssl), guard.release()));
}

}  // namespace kestu::irc
