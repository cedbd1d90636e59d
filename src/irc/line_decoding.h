// Turning the bytes of one received IRC line into text.
#pragma once

#include <string>
#include <string_view>

namespace kestu::irc {

// The bytes themselves when the whole line is valid UTF-8; otherwise every byte
// read as Windows-1252 (its five unassigned positions as U+FFFD). The result is
// always valid UTF-8.
std::string decode_irc_line(std::string_view bytes);

}  // namespace kestu::irc
