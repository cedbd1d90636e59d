# Writes OUTPUT: a C++ source holding the three tray PNGs as byte arrays.
set(names colour white black)
set(body "")
foreach(name IN LISTS names)
  file(READ "${ICON_DIR}/tray-${name}.png" hex HEX)
  string(REGEX REPLACE "(..)" "0x\\1," bytes "${hex}")
  string(APPEND body "constexpr std::uint8_t k_${name}[] = {${bytes}};\n")
endforeach()
file(WRITE "${OUTPUT}.tmp" "// Made by embed_pngs.cmake from icons/tray; do not edit.
#include \"tray/tray_images.h\"

namespace kestu::tray {
namespace {
${body}}  // namespace

const std::array<std::span<const std::uint8_t>, 3> kTrayPngs = {
    std::span<const std::uint8_t>(k_colour), std::span<const std::uint8_t>(k_white),
    std::span<const std::uint8_t>(k_black)};

}  // namespace kestu::tray
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
