// Decoding of host-command arguments: every argument required, looked up by
// key in an object payload, JSON kinds never converted.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"
#include "irc/allowed.h"
#include "shell/invoke.h"

namespace kestu::host {

enum class ArgType { Text, Boolean, U16, U32, AllowedList };

struct ArgSpec {
  std::string_view key;
  ArgType type;
};

using ArgValue =
    std::variant<std::string, bool, std::uint16_t, std::uint32_t, std::vector<irc::Permitido>>;

// The value of key in payload, or the rejection text
// "invalid args `KEY` for command `NAME`: REASON". payload_text is the
// payload's JSON text when the bridge kept it: `allowed` is then read from its
// own text, where a record's key given twice can still be seen.
Result<ArgValue> decode_argument(const shell::Payload& payload, std::string_view command,
                                 const ArgSpec& spec, std::string_view payload_text = {});

// The reasons, for a value already found.
Result<std::uint32_t> read_u32(const shell::Json& value);
Result<std::uint16_t> read_u16(const shell::Json& value);

}  // namespace kestu::host
