# Writes the C++ source that compiles the TLS trust anchors into the program:
# the public web-PKI roots, which Debian's ca-certificates ships as one PEM
# file per root, concatenated in sorted file-name order so that two machines
# with the same ca-certificates version build the same set.
#
# Never the merged store under /etc/ssl/certs: it also holds every authority
# the build machine's administrator added (/usr/local/share/ca-certificates),
# and a private or inspection CA of one build host must not become an anchor
# for every user.
#
# Included by src/irc/CMakeLists.txt; the tests run it with `cmake -P`.
#   KESTU_TRUST_ANCHOR_DIR     folder of *.crt files (default: Debian's Mozilla set)
#   KESTU_TRUST_ANCHOR_OUTPUT  the .cpp to write
# Sets KESTU_TRUST_ANCHOR_FILES to the files read.

if(NOT KESTU_TRUST_ANCHOR_DIR)
  set(KESTU_TRUST_ANCHOR_DIR "/usr/share/ca-certificates/mozilla")
endif()
if(NOT KESTU_TRUST_ANCHOR_OUTPUT)
  message(FATAL_ERROR "KESTU_TRUST_ANCHOR_OUTPUT is not set")
endif()

file(GLOB KESTU_TRUST_ANCHOR_FILES LIST_DIRECTORIES false "${KESTU_TRUST_ANCHOR_DIR}/*.crt")
if(NOT KESTU_TRUST_ANCHOR_FILES)
  message(FATAL_ERROR
    "No root certificates in ${KESTU_TRUST_ANCHOR_DIR} (install ca-certificates)")
endif()
# Byte order of the names, whatever the locale.
list(SORT KESTU_TRUST_ANCHOR_FILES COMPARE STRING)

set(kestu_anchor_pem "")
foreach(file IN LISTS KESTU_TRUST_ANCHOR_FILES)
  file(READ "${file}" kestu_one_pem)
  if(NOT kestu_one_pem MATCHES "-----BEGIN CERTIFICATE-----")
    message(FATAL_ERROR "${file} holds no PEM certificate")
  endif()
  if(NOT kestu_one_pem MATCHES "\n$")
    string(APPEND kestu_one_pem "\n")
  endif()
  string(APPEND kestu_anchor_pem "${kestu_one_pem}")
endforeach()
if(kestu_anchor_pem MATCHES "\\)kestu_roots\"")
  message(FATAL_ERROR "The root certificates contain the raw-string delimiter")
endif()

file(WRITE "${KESTU_TRUST_ANCHOR_OUTPUT}.tmp"
  "// Generated from ${KESTU_TRUST_ANCHOR_DIR}/*.crt; do not edit.\n"
  "namespace kestu::irc {\n"
  "extern const char* const kRootBundlePem;\n"
  "const char* const kRootBundlePem = R\"kestu_roots(${kestu_anchor_pem})kestu_roots\";\n"
  "}  // namespace kestu::irc\n")
# Rewritten only when it changed, so a fresh configure rebuilds nothing.
file(COPY_FILE "${KESTU_TRUST_ANCHOR_OUTPUT}.tmp" "${KESTU_TRUST_ANCHOR_OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${KESTU_TRUST_ANCHOR_OUTPUT}.tmp")
