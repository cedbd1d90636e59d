/*
 * Picks the newest queued error before emptying the queue, or a fixed text when none is queued.
 */
#include "irc/tls_error.h"

#include <openssl/err.h>

namespace kestu::irc {

std::string tls_error_text() {
  const unsigned long code = ERR_peek_last_error();
  ERR_clear_error();
  if (code == 0) return "erro de TLS";
  char buffer[256];
  ERR_error_string_n(code, buffer, sizeof buffer);
  return buffer;
}

}  // namespace kestu::irc
