#!/bin/sh
# A host built against an installation: the build is installed into a
# scratch prefix, a tiny host is compiled with what pkg-config says of orvex,
# the installed frame-tap module is registered in a registry of the test's
# own (by the tool and module orvex.pc names), and the host captures from a
# virtual device and takes a snapshot. The viewer's launcher answers for the
# installed viewer.
# Usage: installed_host_test.sh CMAKE BUILD_DIR CXX "EXTRA FLAGS"
set -eu
cmake=$1 build=$2 cxx=$3 flags=$4
here=$(cd "$(dirname "$0")" && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

"$cmake" --install "$build" --prefix "$dir/prefix" >/dev/null
pc=$(find "$dir/prefix" -name orvex.pc)
[ -n "$pc" ] || { echo "no orvex.pc installed"; exit 1; }
PKG_CONFIG_PATH=$(dirname "$pc")
export PKG_CONFIG_PATH
echo "pkg-config: $(pkg-config --cflags --libs orvex)"

# shellcheck disable=SC2046,SC2086
"$cxx" -std=c++17 -Wall -Wextra -Werror $flags -o "$dir/host" "$here/installed_host.cpp" \
  $(pkg-config --cflags --libs orvex)

ORVEX_REGISTRY=$dir/registry
export ORVEX_REGISTRY
"$(pkg-config --variable=regsvr orvex)" "$(pkg-config --variable=frametap orvex)" >/dev/null
printf 'name=Bars; kind=pattern; pattern=smpte\n' >"$dir/devices"
ORVEX_VIRTUAL_DEVICES=$dir/devices ORVEX_REAL_DEVICES=0
export ORVEX_VIRTUAL_DEVICES ORVEX_REAL_DEVICES
unset DISPLAY WAYLAND_DISPLAY

mkdir "$dir/run"
(cd "$dir/run" && timeout 60 "$dir/host") >"$dir/out" 2>&1 || {
  echo "the host failed:"; cat "$dir/out"; exit 1
}
cat "$dir/out"
grep -qx 'device 0: Bars' "$dir/out" || { echo "device not listed"; exit 1; }
grep -qx 'frames: flowing, width 352' "$dir/out" || { echo "no frames"; exit 1; }
size=$(stat -c %s "$dir/run/capture.bmp" 2>/dev/null || echo none)
[ "$size" = 304182 ] || { echo "capture.bmp: $size bytes, not 304182"; exit 1; }
echo "capture.bmp: $size bytes"

version=$(HOME=$dir/home XDG_CONFIG_HOME=$dir/config timeout 60 "$dir/prefix/bin/orvex-view" --version)
[ "$version" = "orvex-view 1.0" ] || { echo "the viewer's launcher said: $version"; exit 1; }
echo "$version"
