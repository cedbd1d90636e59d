// Parses arbitrary bytes, alone and against a fixed base of each kind, and
// checks the URL Standard's idempotence: parsing a URL's href gives that href.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "url/url.h"

namespace {

using kestu::url::Url;

void check_round_trip(const Url& url, std::string_view input, const char* base) {
  auto again = kestu::url::parse(url.href());
  if (!again.ok() || again->href() != url.href()) {
    std::fprintf(stderr,
                 "not idempotent\n input: <%.*s>\n base:  <%s>\n href:  <%s>\n again: <%s>\n",
                 static_cast<int>(input.size()), input.data(), base, url.href().c_str(),
                 again.ok() ? again->href().c_str() : again.error().c_str());
    std::abort();
  }
  // The getters must stay inside the href and agree with one another.
  const std::string_view href = url.href();
  if (!href.starts_with(url.protocol()) ||
      (url.has_host() && href.find(url.hostname()) == href.npos) ||
      href.find(url.pathname()) == href.npos || !href.ends_with(url.hash())) {
    std::fprintf(stderr, "components disagree with href <%s>\n", url.href().c_str());
    std::abort();
  }
  (void)url.origin();
}

const Url* base_url(int which) {
  static const char* const kBases[] = {"https://user:pw@example.org:8080/a/b?q#f",
                                       "file:///C:/dir/file", "sc://host/p/q", "sc:opaque",
                                       "file://h/x/y"};
  static const Url* const kParsed[] = {
      new Url(*kestu::url::parse(kBases[0])), new Url(*kestu::url::parse(kBases[1])),
      new Url(*kestu::url::parse(kBases[2])), new Url(*kestu::url::parse(kBases[3])),
      new Url(*kestu::url::parse(kBases[4]))};
  return kParsed[which];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (auto url = kestu::url::parse(input)) check_round_trip(*url, input, "");
  // The first byte picks a base for a second run on the rest.
  if (size > 0) {
    const Url* base = base_url(data[0] % 5);
    if (auto url = kestu::url::parse(input.substr(1), base))
      check_round_trip(*url, input.substr(1), base->href().c_str());
  }
  return 0;
}
