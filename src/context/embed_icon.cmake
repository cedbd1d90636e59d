# Writes OUTPUT, a C++ file holding the bytes of INPUT (none when INPUT is missing).
if(EXISTS "${INPUT}")
  file(READ "${INPUT}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
else()
  set(bytes "")
endif()
file(WRITE "${OUTPUT}.tmp"
  "// Generated from icons/128x128.png; do not edit.\n"
  "#include <cstddef>\n#include <cstdint>\n#include <span>\n\n"
  "namespace kestu::context {\nnamespace {\n"
  "constexpr std::uint8_t kBytes[] = {${bytes} 0};\n"
  "}  // namespace\n"
  "// The trailing 0 keeps the array non-empty; it is not part of the file.\n"
  "std::span<const std::uint8_t> default_icon_png() { return {kBytes, sizeof(kBytes) - 1}; }\n"
  "}  // namespace kestu::context\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
