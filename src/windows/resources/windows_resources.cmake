# The Windows executable's resources: version block, application manifest and
# the icon group 32512, whose images are the project's icon file stored as
# PNG. Included by a cross build for Windows (a project with the RC language);
# kestu_add_windows_resources(TARGET) adds them to an executable.
set(kestu_windows_resources_dir "${CMAKE_CURRENT_LIST_DIR}")
get_filename_component(kestu_windows_resources_root "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# The version is the program's own, from the project() line of the top-level
# CMakeLists.txt, so that there is one place to change it.
file(STRINGS "${kestu_windows_resources_root}/CMakeLists.txt" kestu_project_line
     REGEX "^project\\(kestu VERSION [0-9]+\\.[0-9]+\\.[0-9]+")
if(NOT kestu_project_line MATCHES "VERSION ([0-9]+)\\.([0-9]+)\\.([0-9]+)")
  message(FATAL_ERROR "no program version in ${kestu_windows_resources_root}/CMakeLists.txt")
endif()
set(KESTU_VERSION "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3}")
set(KESTU_VERSION_COMMAS "${CMAKE_MATCH_1},${CMAKE_MATCH_2},${CMAKE_MATCH_3},0")
set(KESTU_PRODUCT_NAME "Kestu")

function(kestu_add_windows_resources target)
  set(source_icon "${kestu_windows_resources_root}/icons/icon.ico")
  set(packer "${kestu_windows_resources_dir}/png_icon.py")
  set(out "${CMAKE_CURRENT_BINARY_DIR}/windows_resources")
  set(KESTU_PNG_ICON_FILE "${out}/kestu.ico")
  set(KESTU_MANIFEST_FILE "${kestu_windows_resources_dir}/kestu.manifest")
  file(MAKE_DIRECTORY "${out}")
  add_custom_command(
    OUTPUT "${KESTU_PNG_ICON_FILE}"
    COMMAND Python3::Interpreter "${packer}" "${source_icon}" "${KESTU_PNG_ICON_FILE}"
            16 24 32 48 64 256
    DEPENDS "${packer}" "${source_icon}"
    COMMENT "Storing the program's icon images as PNG"
    VERBATIM)
  configure_file("${kestu_windows_resources_dir}/kestu.rc.in" "${out}/kestu.rc" @ONLY)
  target_sources(${target} PRIVATE "${out}/kestu.rc" "${KESTU_PNG_ICON_FILE}")
  set_property(SOURCE "${out}/kestu.rc" APPEND PROPERTY OBJECT_DEPENDS
               "${KESTU_PNG_ICON_FILE}" "${KESTU_MANIFEST_FILE}")
endfunction()
