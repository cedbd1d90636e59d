/*
 * Checks that the built-in certificate bundle parses into a usable OpenSSL store, that text
 * without a certificate is refused, and which server names count as DNS names for TLS.
 */
#include "irc/trust_anchors.h"

#include <gtest/gtest.h>

#include "irc/tls_stream.h"

namespace kestu::irc {
namespace {

TEST(TrustAnchors, BuiltInBundleLoads) {
  const TrustAnchors anchors = TrustAnchors::built_in();
  EXPECT_GE(anchors.count(), 100u);
  auto store = anchors.make_store();
  ASSERT_TRUE(store.ok()) << store.error();
  EXPECT_GE(sk_X509_OBJECT_num(X509_STORE_get0_objects(store->get())), 100);
  EXPECT_FALSE(TrustAnchors::from_pem("not a certificate").make_store().ok());
}

TEST(TlsServerName, DnsNamesTheClientAccepts) {
  for (const char* ok : {"irc.example.net", "a", "under_score.net", "x-1.y"}) {
    EXPECT_TRUE(is_tls_dns_name(ok)) << ok;
  }
  for (const char* bad :
       {"", "[::1]", "a..b", ".a", "-a.b", "a-.b", "caf\u00e9.fr", "a b", "irc.example.net:6697"}) {
    EXPECT_FALSE(is_tls_dns_name(bad)) << bad;
  }
  // The first label has 64 characters, one more than DNS allows, though the whole name is short.
  EXPECT_FALSE(is_tls_dns_name(std::string(64, 'a') + ".net"));
}

}  // namespace
}  // namespace kestu::irc
