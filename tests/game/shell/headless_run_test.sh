#!/bin/sh
# A run without a display on the demo camera: it stops after the frames asked
# for, prints the recording's name, and the recording is a video that plays.
# Arguments: the program, orvex-regsvr, the frame-tap module, the assets.
set -eu
orvex=$1 regsvr=$2 proxy=$3 assets=$4
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# The frame tap is created by class id: register it in a registry of our own.
export ORVEX_REGISTRY="$dir/registry"
chmod go-w "$proxy"
"$regsvr" "$proxy" >/dev/null
for d in images sounds demo; do ln -s "$assets/$d" "$dir/$d"; done
cd "$dir"

out=$(env -u DISPLAY -u WAYLAND_DISPLAY timeout 120 "$orvex" --headless --demo --frames 300 \
  --record "$dir/run.mkv")
echo "$out"
reported=$(echo "$out" | sed -n "s|^Recorded \([0-9]*\) frames to $dir/run.mkv\$|\1|p")
[ -n "$reported" ] || { echo "no recording reported"; exit 1; }

# Every frame decodes; count them: the report is the file's count.
frames=$(gst-launch-1.0 -v filesrc location="$dir/run.mkv" ! matroskademux ! jpegdec \
  ! fakesink silent=false 2>&1 | grep -c 'fakesink0: last-message = chain') || true
echo "decoded $frames frames, reported $reported"
[ "$frames" -eq "$reported" ] || { echo "the report is not the file's count"; exit 1; }
# The last frames may still be on their way to the renderer when the run stops.
[ "$frames" -ge 250 ] || { echo "too few frames decoded"; exit 1; }

# On a terminal the run says what it will do, then where it is, on one line
# rewritten once a second; without one (above, and in every other test) it
# says nothing of the kind, as the sound device's case below shows.
script -qec "env -u DISPLAY -u WAYLAND_DISPLAY timeout 120 '$orvex' --headless --demo \
  --frames 100 --record '$dir/tty.mkv'" /dev/null >tty.txt || { echo "the run on a terminal failed"; exit 1; }
tr '\r' '\n' <tty.txt | grep "frames" || true
grep -q "^orvex: playing 100 frames headless; at the end the recording is in $dir/tty.mkv" tty.txt ||
  { echo "on a terminal the run did not say what it will do"; exit 1; }
tr '\r' '\n' <tty.txt | grep -q '^orvex: 100 of 100 frames' ||
  { echo "on a terminal the run did not say where it is"; exit 1; }

# No sound device (ALSA's only, and no such card): one line says the game
# plays silent, and none of the sound libraries' own complaints follow it.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u ALSOFT_LOGLEVEL ALSOFT_DRIVERS=alsa ALSA_CARD=no-such-card \
  timeout 120 "$orvex" --headless --demo --frames 30 >/dev/null 2>err.txt || status=$?
echo "without a sound device: status $status, standard error:"
cat err.txt
[ "$status" -eq 0 ] || { echo "status $status without a sound device"; exit 1; }
[ "$(cat err.txt)" = "orvex: no sound device: playing silent" ] ||
  { echo "not one line about the sound device"; exit 1; }
