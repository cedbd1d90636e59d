# kestu_add_asset_data(<target> FOLDER <dir> FUNCTION <name>)
#
# Packs every file under <dir> at build time into a static library <target>
# that defines `const kestu::assets::AssetData& kestu::assets::<name>()`.
# The table is packed again whenever a file under <dir> is added, removed or
# changed.
include_guard(GLOBAL)

function(kestu_add_asset_data target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FOLDER;FUNCTION" "")
  if(NOT arg_FOLDER OR NOT arg_FUNCTION)
    message(FATAL_ERROR "kestu_add_asset_data: FOLDER and FUNCTION are required")
  endif()
  file(GLOB_RECURSE files CONFIGURE_DEPENDS LIST_DIRECTORIES false "${arg_FOLDER}/*")
  set(output "${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND kestu_pack_assets --input "${arg_FOLDER}" --output "${output}" --function "${arg_FUNCTION}"
    DEPENDS kestu_pack_assets ${files}
    COMMENT "Packing ${arg_FOLDER} into ${target}"
    VERBATIM)
  add_library(${target} STATIC "${output}")
  target_link_libraries(${target} PUBLIC kestu_base)
endfunction()
