// Reads arbitrary bytes as a release document: a release or a reason, never a
// crash and never an exception. A release that reads is one the updater can
// act on: an announced version that is a version, an https download address,
// a signature, and a document the page can be sent.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>

#include "shell/facilities/updater/release.h"
#include "shell/facilities/updater/settings.h"

namespace {

using namespace kestu::shell;

void check(const updater::Release& release) {
  const auto version = SemVer::parse(release.version_text);
  if (!version.ok() || *version != release.version) std::abort();
  if (!updater::require_https("url", release.url).ok() || release.signature.empty()) std::abort();
  if (!release.document.is_object()) std::abort();
  (void)release.document.dump();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  try {
    // Both the platform this build asks for and one the document may not name.
    for (std::string_view platform : {"linux-x86_64", "windows-x86_64"}) {
      auto release = updater::parse_release(body, platform);
      if (release.ok()) check(*release);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "exception out of parse_release: %s\n", e.what());
    std::abort();
  }
  return 0;
}
