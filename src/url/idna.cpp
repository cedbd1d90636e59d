// Domain to ASCII: UTS #46 processing through ICU with the settings the URL
// Standard gives (beStrict false).
#include <unicode/uidna.h>

#include "url/host.h"

namespace kestu::url::detail {
namespace {

// CheckBidi=true, CheckJoiners=true, Transitional_Processing=false;
// UseSTD3ASCIIRules=false by leaving UIDNA_USE_STD3_RULES out.
const UIDNA* uts46() {
  static const UIDNA* instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* idna =
        uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                            UIDNA_NONTRANSITIONAL_TO_UNICODE,
                        &status);
    return U_FAILURE(status) ? nullptr : idna;
  }();
  return instance;
}

// ICU always checks hyphens and DNS lengths; the URL Standard turns both
// off (CheckHyphens=false, VerifyDnsLength=false), so those errors do not count.
constexpr uint32_t kIgnoredErrors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                    UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                    UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c | 0x20) : c;
}

// The Standard's own shortcut: an ASCII domain none of whose labels starts
// with "xn--" (in any case) comes out of UTS #46 ASCII-lowercased.
bool takes_ascii_shortcut(std::string_view domain) {
  bool label_start = true;
  for (size_t i = 0; i < domain.size(); ++i) {
    const char c = domain[i];
    if (static_cast<unsigned char>(c) >= 0x80) return false;
    if (label_start && i + 4 <= domain.size() && ascii_lower(domain[i]) == 'x' &&
        ascii_lower(domain[i + 1]) == 'n' && domain[i + 2] == '-' && domain[i + 3] == '-')
      return false;
    label_start = c == '.';
  }
  return true;
}

}  // namespace

Fault domain_to_ascii(std::string_view domain, std::string& out) {
  if (takes_ascii_shortcut(domain)) {
    if (domain.empty()) return "domain-to-ASCII";
    const size_t base = out.size();
    out.resize(base + domain.size());
    for (size_t i = 0; i < domain.size(); ++i) out[base + i] = ascii_lower(domain[i]);
    return nullptr;
  }
  const UIDNA* idna = uts46();
  if (idna == nullptr || domain.size() > (1u << 24)) return "domain-to-ASCII";
  std::string result(domain.size() + 64, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int32_t length =
        uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()),
                               result.data(), static_cast<int32_t>(result.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
      result.assign(static_cast<size_t>(length) + 1, '\0');
      continue;
    }
    if (U_FAILURE(status)) return "domain-to-ASCII";
    if ((info.errors & ~kIgnoredErrors) != 0) return "domain-to-ASCII";
    if (length == 0) return "domain-to-ASCII";
    out.append(result.data(), static_cast<size_t>(length));
    return nullptr;
  }
  return "domain-to-ASCII";
}

}  // namespace kestu::url::detail
