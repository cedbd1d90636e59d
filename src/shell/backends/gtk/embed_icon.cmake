# Writes OUTPUT: builtin_icon_png() returning the bytes of INPUT.
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
"// Generated from the product icon by embed_icon.cmake; do not edit.
#include <cstdint>
#include <span>

namespace kestu::shell::gtk {
namespace {
const std::uint8_t k_icon[] = {
${bytes}};
}  // namespace

std::span<const std::uint8_t> builtin_icon_png() { return k_icon; }

}  // namespace kestu::shell::gtk
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
