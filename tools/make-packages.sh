#!/bin/sh
# Makes the Debian packages kragmoor, liborvex0 and liborvex-dev from a build
# of their own, configured for /usr, into FOLDER (default
# build-packages/debs):
#   ./tools/make-packages.sh [FOLDER]
# Install them with: sudo apt-get install ./FOLDER/*.deb
set -eu
cd "$(dirname "$0")/.."
./tools/install-deps.sh
out=${1:-build-packages/debs}
# The build's lines are shown only when it fails.
mkdir -p build-packages
log=build-packages/build.log
cmake -S . -B build-packages -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_INSTALL_PREFIX=/usr -DORVEX_TESTS=OFF -DORVEX_BENCH=OFF >"$log" 2>&1 &&
  cmake --build build-packages >>"$log" 2>&1 || {
  cat "$log" >&2
  echo "make-packages: the build failed (above)" >&2
  exit 1
}
cpack --config build-packages/CPackConfig.cmake -B "$out" >/dev/null
ls "$out"/*.deb
