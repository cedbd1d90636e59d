// The certificate authorities a TLS connection's server must chain to. The
// shipped program uses only the root bundle compiled into it; tests may pass
// their own throwaway authority in code, nothing read at run time can.
#pragma once

#include <openssl/x509.h>

#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"

namespace kestu::irc {

struct X509StoreFree {
  void operator()(X509_STORE* store) const { X509_STORE_free(store); }
};
using X509StorePtr = std::unique_ptr<X509_STORE, X509StoreFree>;

class TrustAnchors {
 public:
  // The public web-PKI roots built into the executable.
  static TrustAnchors built_in();
  // Certificates in PEM, one after another.
  static TrustAnchors from_pem(std::string pem);

  // A new store with every certificate of the bundle as a trust anchor.
  Result<X509StorePtr> make_store() const;
  // How many certificates the bundle holds.
  std::size_t count() const;

 private:
  explicit TrustAnchors(std::shared_ptr<const std::string> pem) : pem_(std::move(pem)) {}
  std::shared_ptr<const std::string> pem_;
};

}  // namespace kestu::irc
