# Writes OUTPUT, a C++ file defining `std::string_view kestu::context::NAME()`
# that returns the text of INPUT.
file(READ "${INPUT}" text)
string(FIND "${text}" ")kestu_text\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} holds the raw-string delimiter")
endif()
get_filename_component(source "${INPUT}" NAME)
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${source}; do not edit.\n"
  "#include <string_view>\n\n"
  "namespace kestu::context {\n"
  "std::string_view ${NAME}() {\n"
  "  static constexpr std::string_view kText = R\"kestu_text(${text})kestu_text\";\n"
  "  return kText;\n"
  "}\n"
  "}  // namespace kestu::context\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
