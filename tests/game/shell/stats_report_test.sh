#!/bin/sh
# --stats: a short run without a display on the demo camera prints the frame
# timing report at its end, with figures that hang together; without the
# option nothing of it is printed.
# Arguments: the program, orvex-regsvr, the frame-tap module, the assets.
set -eu
orvex=$1 regsvr=$2 proxy=$3 assets=$4
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

export ORVEX_REGISTRY="$dir/registry"
chmod go-w "$proxy"
"$regsvr" "$proxy" >/dev/null
for d in images sounds demo; do ln -s "$assets/$d" "$dir/$d"; done
cd "$dir"
fail() { echo "$1"; exit 1; }

# 150 frames: the attract loop, then the start screen once the figure is seen.
env -u DISPLAY -u WAYLAND_DISPLAY timeout 120 "$orvex" --headless --demo --frames 150 --stats \
  >out.txt 2>err.txt
cat out.txt
[ ! -s err.txt ] || { cat err.txt; fail "--stats wrote to standard error"; }

shown=$(sed -n 's/^Frames: \([0-9]*\) shown, \([0-9]*\) dropped .*/\1/p' out.txt)
[ -n "$shown" ] || fail "no frames line"
[ "$shown" -gt 0 ] || fail "no frame shown"
[ "$shown" -le 150 ] || fail "more frames shown than were made"

# Every state line: frames, then median <= p99 <= max for the wall clock and
# for the CPU time; CPU time within a frame is never above its wall time by
# more than the clocks' reading.
awk '
  /^  state / { header = 1; next }
  header && /^  [a-z]/ {
    n = NF; name = $1; for (i = 2; i <= n - 7; ++i) name = name " " $i
    frames = $(n-6); wmed = $(n-5); wp99 = $(n-4); wmax = $(n-3)
    cmed = $(n-2); cp99 = $(n-1); cmax = $n
    if (frames < 1) { print "no frames in " name; bad = 1 }
    if (!(wmed <= wp99 && wp99 <= wmax)) { print "wall times out of order in " name; bad = 1 }
    if (!(cmed <= cp99 && cp99 <= cmax)) { print "CPU times out of order in " name; bad = 1 }
    if (wmed <= 0) { print "no wall time in " name; bad = 1 }
    if (cmax > wmax + 0.1) { print "more CPU than wall time in " name; bad = 1 }
    total += frames; states[name] = 1
  }
  END {
    if (!("attract" in states)) { print "no attract line"; bad = 1 }
    if (!("start screen" in states)) { print "no start screen line"; bad = 1 }
    if (total != 150) { print "state lines count " total " frames, not 150"; bad = 1 }
    exit bad
  }' out.txt || fail "bad state lines"

delay=$(sed -n 's/^Delay from capture to the renderer in ms: median \([0-9.]*\), p99 \([0-9.]*\), max \([0-9.]*\) .*/\1 \2 \3/p' out.txt)
[ -n "$delay" ] || fail "no delay line"
echo "$delay" | awk '{ exit !($1 >= 0 && $1 <= $2 && $2 <= $3) }' ||
  fail "delays out of order: $delay"
grep -q '^Configured latency of the pipeline in ms: [0-9.]*$' out.txt || fail "no latency line"
! grep -q '^Capture to paint' out.txt || fail "a paint line without a window"

# The empty room: the demo camera's first frame, nothing to hold.
grep -qx 'Empty room taken 1 time: start (settled in 1 frame)' out.txt || fail "bad room line"
grep -qx 'Light changes during games: 0' out.txt || fail "bad light line"
grep -qx 'Camera modes held: none' out.txt || fail "bad held line"
grep -qx 'Power line frequency chosen: none' out.txt || fail "bad power line line"
# A webcam at its defaults: the room once its picture settled, the modes
# held, the power line set for the region (said once on standard error).
echo "name=Webcam; kind=demo; controls=all" >devices
env -u DISPLAY -u WAYLAND_DISPLAY ORVEX_VIRTUAL_DEVICES="$dir/devices" ORVEX_REAL_DEVICES=0 \
  LC_ALL=de_DE.UTF-8 timeout 120 "$orvex" --headless --frames 60 --stats >webcam.txt \
  2>webcam-err.txt
grep -E '^(Empty room|Light|Camera|Power)' webcam.txt
[ "$(cat webcam-err.txt)" = "orvex: the camera's power line frequency is set to 50 Hz, the mains of the locale de_DE.UTF-8" ] ||
  { cat webcam-err.txt; fail "the webcam's run wrote more to standard error"; }
grep -qx 'Power line frequency chosen: 50 Hz, from the locale de_DE.UTF-8' webcam.txt ||
  fail "bad power line line for the webcam"
grep -qE '^Empty room taken 1 time: start \(settled in ([5-9]|[1-5][0-9]) frames\)$' webcam.txt ||
  fail "bad room line for the webcam"
grep -qx 'Camera modes held: exposure, white balance' webcam.txt || fail "bad held line for the webcam"

# ORVEX_STARTUP_TIMES: one line on standard error at the end, its steps in
# the order they happen and the first frame shown after capture started.
env -u DISPLAY -u WAYLAND_DISPLAY ORVEX_STARTUP_TIMES=1 timeout 120 "$orvex" --headless --demo \
  --frames 10 >times-out.txt 2>times.txt
[ ! -s times-out.txt ] || { cat times-out.txt; fail "start-up times on standard output"; }
cat times.txt
[ "$(wc -l <times.txt)" -eq 1 ] || fail "not one line of start-up times"
awk '
  $1 == "orvex:" && $2 == "start-up:" {
    want = "preinit main capture-up sound pictures filter-started capture-started first-frame"
    names = ""; last = 0
    for (i = 3; i < NF; i += 2) {
      names = names (names == "" ? "" : " ") $i
      if ($(i+1) < last) { print $i " before the step ahead of it"; bad = 1 }
      last = $(i+1)
    }
    if (names != want) { print "steps: " names; bad = 1 }
    found = 1
  }
  END { exit bad || !found }' times.txt || fail "bad start-up times"

# Without --stats the run prints nothing at all.
env -u DISPLAY -u WAYLAND_DISPLAY timeout 120 "$orvex" --headless --demo --frames 10 >plain.txt
[ ! -s plain.txt ] || { cat plain.txt; fail "a report without --stats"; }
echo "ok"
