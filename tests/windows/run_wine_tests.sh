#!/bin/sh
# Cross-builds the Windows side (tests/windows/cross) with mingw-w64 and runs
# its tests under Wine in a fresh prefix, headless. Exit 77 (skipped) when the
# cross compiler or Wine is missing.
#   run_wine_tests.sh SOURCE_DIR BUILD_DIR [CMAKE]
set -eu
source_dir=$1
build_dir=$2
cmake=${3:-cmake}

for tool in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres wine wineserver; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed (Debian: g++-mingw-w64-x86-64-posix wine64 wine)"
    exit 77
  fi
done

configure_log=$build_dir.configure.log
mkdir -p "$build_dir"
if ! "$cmake" -S "$source_dir/tests/windows/cross" -B "$build_dir" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$configure_log" 2>&1; then
  cat "$configure_log"
  exit 1
fi
"$cmake" --build "$build_dir" -j "$(nproc 2>/dev/null || echo 4)"

prefix=$(mktemp -d "${TMPDIR:-/tmp}/kestu-wine.XXXXXX")
cleanup() {
  WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
  rm -rf "$prefix"
}
trap cleanup EXIT

# No display, no Mono or Gecko installers for the new prefix, no debug noise.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY WINEPREFIX="$prefix" WINEDEBUG=-all \
  WINEDLLOVERRIDES="mscoree,mshtml=" \
  wine "$build_dir/kestu_windows_tests.exe" || status=$?
exit $status
