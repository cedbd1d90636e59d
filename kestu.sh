#!/usr/bin/env bash
# The one entry point for users and CI.
#   ./kestu.sh run [ARGS...]  install what is missing, build, start Kestu
#   ./kestu.sh test           install what is missing, build, run every test
#   ./kestu.sh package        install what is missing, build the release, make the .deb
#   ./kestu.sh bench [ARGS]   build with release optimisation, print every benchmark's table
set -euo pipefail
cd "$(dirname "$0")"

# Debian packages: what building and running needs, then what the tests add.
RUN_PACKAGES=(
  cmake ninja-build g++ pkg-config ca-certificates
  libgtk-3-dev libwebkit2gtk-4.1-dev libbrotli-dev libssl-dev nlohmann-json3-dev
  libgumbo-dev libicu-dev libsecret-1-dev libsoup-3.0-dev glib-networking
  xvfb xauth dbus dbus-x11
)
TEST_PACKAGES=(
  libgtest-dev libgmock-dev libbenchmark-dev python3 openssl
  x11-utils xdotool webkit2gtk-driver openbox weston sway procps
  ngircd iproute2 netcat-openbsd
  gnome-keyring libsecret-tools minisign
  g++-mingw-w64-x86-64-posix wine64 wine
  desktop-file-utils appstream xdg-utils lintian dpkg-dev file
)
# The benchmarks' reference browser (MiniBrowser) and the X headers of their map watcher.
BENCH_PACKAGES=(libwebkit2gtk-4.1-0 libx11-dev)
# The Debian package: dpkg-shlibdeps computes its dependencies.
PACKAGE_PACKAGES=(dpkg-dev file)

log() { printf '[kestu] %s\n' "$*" >&2; }

install_missing() {
  local missing=()
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  log "installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

jobs() { nproc 2>/dev/null || echo 4; }

build() {
  local preset=$1
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$(jobs)"
}

# Runs a command with a display and a session bus, making them when missing.
with_desktop() {
  local cmd=("$@")
  if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
    cmd=(dbus-run-session -- "${cmd[@]}")
  fi
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    log "no display: starting under xvfb-run"
    cmd=(xvfb-run -a -s "-screen 0 1600x1200x24" "${cmd[@]}")
  fi
  "${cmd[@]}"
}

case "${1:-}" in
  run)
    shift
    install_missing "${RUN_PACKAGES[@]}"
    build release
    with_desktop ./build/release/kestu "$@"
    ;;
  test)
    install_missing "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
    build test
    ctest --preset test -j "$(jobs)"
    ;;
  package)
    install_missing "${RUN_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"
    build release
    (cd build/release && cpack -G DEB)
    log "package: $(ls build/release/kestu-desk_*.deb)"
    ;;
  bench)
    shift
    install_missing "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${BENCH_PACKAGES[@]}"
    cmake --preset bench >/dev/null
    cmake --build --preset bench -j "$(jobs)" --target kestu kestu_e2e_host kestu_bench_bare_web \
      kestu_bench_map_watch kestu_bench_assets kestu_irc_bench
    python3 bench/run_bench.py --build build/bench "$@"
    ;;
  *)
    echo "usage: $0 run [ARGS...] | test | package | bench [ARGS...]" >&2
    exit 2
    ;;
esac
