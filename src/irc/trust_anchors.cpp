#include "irc/trust_anchors.h"

#include <openssl/err.h>
#include <openssl/pem.h>

#include "irc/tls_error.h"

namespace kestu::irc {

// Generated at build time from the public roots of Debian's ca-certificates
// (trust_anchors.cmake).
extern const char* const kRootBundlePem;

TrustAnchors TrustAnchors::built_in() {
  static const auto bundle = std::make_shared<const std::string>(kRootBundlePem);
  return TrustAnchors(bundle);
}

TrustAnchors TrustAnchors::from_pem(std::string pem) {
  return TrustAnchors(std::make_shared<const std::string>(std::move(pem)));
}

Result<X509StorePtr> TrustAnchors::make_store() const {
  ERR_clear_error();
  X509StorePtr store(X509_STORE_new());
  if (!store) return fail(tls_error_text());
  BIO* bio = BIO_new_mem_buf(pem_->data(), static_cast<int>(pem_->size()));
  if (!bio) return fail(tls_error_text());
  std::size_t added = 0;
  while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
    if (X509_STORE_add_cert(store.get(), cert) == 1) ++added;
    X509_free(cert);
  }
  BIO_free(bio);
  ERR_clear_error();  // the end of the bundle reads as a PEM "no start line" error
  if (added == 0) return fail("nenhuma autoridade de certificação disponível");
  // Every anchor ends a chain, also one that is not self-signed.
  X509_STORE_set_flags(store.get(), X509_V_FLAG_PARTIAL_CHAIN);
  return store;
}

std::size_t TrustAnchors::count() const {
  std::size_t n = 0;
  for (std::size_t pos = 0;
       (pos = pem_->find("-----BEGIN CERTIFICATE-----", pos)) != std::string::npos; ++pos) {
    ++n;
  }
  return n;
}

}  // namespace kestu::irc
