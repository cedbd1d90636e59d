// Sends arbitrary bytes as one bridge message from window "main" of the
// host's own origin, under the host's own access table: every message gets
// exactly one answer, a refusal is a text, and nothing crashes. "@KEY@" in
// the input stands for the invoke key, so the fuzzer reaches past the key
// check into the shell's command groups and the host commands' decoding.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_host.h"

namespace {

using kestu::fuzzing::die;
using kestu::fuzzing::FuzzHost;

std::string with_key(std::string_view input, const std::string& key) {
  constexpr std::string_view kMarker = "@KEY@";
  std::string out;
  out.reserve(input.size() + key.size());
  for (std::size_t at = 0;;) {
    const std::size_t found = input.find(kMarker, at);
    out.append(input.substr(at, found - at));
    if (found == std::string_view::npos) break;
    out.append(key);
    at = found + kMarker.size();
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::unique_ptr<FuzzHost> host;
  // A message may close the window; the next input meets a fresh host.
  if (!host || host->main_window().destroyed()) {
    host.reset();
    host = std::make_unique<FuzzHost>();
  }
  auto& window = host->main_window();
  window.clear_records();
  const std::string message =
      with_key(std::string_view(reinterpret_cast<const char*>(data), size), host->invoke_key());
  window.deliver_message(message);
  host->backend().run_pending();
  const auto answers = window.answers();
  if (answers.size() != 1) die("expected one answer, got " + std::to_string(answers.size()));
  if (!answers[0].ok && !answers[0].value.is_string())
    die("a refusal that is not a text: " +
        answers[0].value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  return 0;
}
