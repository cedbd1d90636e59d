// Reads arbitrary text as `allowed`: a reason or records, never a crash; and
// whenever the text parses, the reader of parsed values agrees on success.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "irc/allowed.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto from_text = kestu::irc::read_allowed_json_text(text);
  const auto value = nlohmann::json::parse(text, nullptr, false);
  if (value.is_discarded()) return 0;
  const auto from_value = kestu::irc::read_allowed(value);
  // A key given twice is visible only in the text, so only this direction holds.
  if (from_text.ok() && (!from_value.ok() || *from_text != *from_value)) std::abort();
  return 0;
}
