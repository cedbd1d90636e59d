# Writes OUTPUT: the C++ definitions of shell/bridge/bridge_scripts.h holding
# the text of every script. SCRIPTS lists NAME=FILE in page order.
set(body "// Generated from src/shell/bridge/js by embed_scripts.cmake; do not edit.\n")
string(APPEND body "#include \"shell/bridge/bridge_scripts.h\"\n\nnamespace kestu::shell {\nnamespace {\n")

# Each script becomes one raw string literal; a script holding the
# literal's closing delimiter is refused rather than cut short.
set(delim "kestu_js")
function(literal file out)
  file(READ "${SOURCE_DIR}/${file}" text)
  string(FIND "${text}" ")${delim}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${file} contains the literal's delimiter")
  endif()
  set(${out} "R\"${delim}(${text})${delim}\"" PARENT_SCOPE)
endfunction()

set(list_body "")
foreach(entry IN LISTS SCRIPTS)
  string(REPLACE "=" ";" pair "${entry}")
  list(GET pair 0 name)
  list(GET pair 1 file)
  literal("${file}" lit)
  string(APPEND body "const char* const k_${name} = ${lit};\n")
  string(APPEND list_body "      {\"${name}\", k_${name}},\n")
endforeach()
literal("${RELAY}" relay)
string(APPEND body "const char* const k_relay = ${relay};\n}  // namespace\n\n")
string(APPEND body "std::vector<BridgeScript> default_bridge_scripts() {\n  return {\n${list_body}  };\n}\n\n")
string(APPEND body "std::string isolated_relay_script() { return k_relay; }\n\n}  // namespace kestu::shell\n")
file(WRITE "${OUTPUT}.tmp" "${body}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
