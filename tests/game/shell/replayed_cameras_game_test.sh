#!/bin/sh
# The game played headless on each real camera of the tests' set, replayed
# from its description: each run plays its frames and ends well, and says on
# standard error only what the description lacks or holds oddly (lines that
# name the file), the power-line frequency it chose for a camera that has
# the control, and how it brought a camera offering none of the game's
# sizes to the game's size.
# Arguments: the program, orvex-regsvr, the frame-tap module, the assets.
set -eu
orvex=$1 regsvr=$2 proxy=$3 assets=$4
cameras=$(cd "$assets/../tests/data/cameras" && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

export ORVEX_REGISTRY="$dir/registry" ORVEX_REAL_DEVICES=0 XDG_CONFIG_HOME="$dir/config"
chmod go-w "$proxy"
"$regsvr" "$proxy" >/dev/null
for d in images sounds demo; do ln -s "$assets/$d" "$dir/$d"; done
cd "$dir"

# ORVEX_REPLAYED_CAMERAS: the names (without .txt, relative to the set's
# folder) of the cameras to play; all of them when unset, the ones made for
# the tests included.
names=${ORVEX_REPLAYED_CAMERAS:-$(cd "$cameras" && ls -- *.txt made/*.txt | sed 's/\.txt$//')}
failed=0
for name in $names; do
  description="$cameras/$name.txt"
  echo "name=Replayed; kind=replay; file=$description; script=$assets/demo/walk.script; speed=3" \
    >devices
  status=0
  ORVEX_VIRTUAL_DEVICES="$dir/devices" env -u DISPLAY -u WAYLAND_DISPLAY timeout 120 \
    "$orvex" --headless --frames 200 --stats >out.txt 2>err.txt || status=$?
  shown=$(sed -n 's/^Frames: \([0-9]*\) shown.*/\1/p' out.txt)
  echo "$(basename "$description"): status $status, ${shown:-no} frames shown"
  sed 's/^/  /' err.txt
  unexpected=$(grep -v -e "^$description\(:[0-9]*\)\?: " \
    -e '^orvex: .*power line frequency is set to [56]0 Hz$' \
    -e '^orvex: the camera offers none of the sizes tried; ' err.txt || true)
  # The last frames may still be on their way to the renderer at the stop.
  if [ "$status" -ne 0 ] || [ "${shown:-0}" -lt 190 ] || [ -n "$unexpected" ]; then
    echo "  FAILED${unexpected:+: unexpected on standard error: $unexpected}"
    failed=1
  fi
done
exit $failed
