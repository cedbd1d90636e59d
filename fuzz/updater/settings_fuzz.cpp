// Reads arbitrary JSON as the updater's settings: settings or a reason, never
// a crash and never an exception; settings that read ask only https endpoints.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>

#include "shell/facilities/updater/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kestu::shell;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return 0;
  try {
    auto settings = updater::parse_settings(value);
    if (!settings.ok()) return 0;
    if (settings->endpoints.empty()) std::abort();
    for (const auto& endpoint : settings->endpoints)
      if (!updater::require_https("endpoint", endpoint).ok()) std::abort();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "exception out of parse_settings: %s\n", e.what());
    std::abort();
  }
  return 0;
}
