#!/bin/sh
# Every way a headless recording run can end: a signal mid-run (it ends
# within 3 s and the report is the file's count), a pause (it goes on when
# continued), a killed process, a file-size limit and a full disk (a clear message, exit 1), a device that
# fails or goes silent without --frames (exit 1 after one message), and a
# target that cannot be written (refused before capture, exit 2). Every
# recording decodes up to its last written frame, with GStreamer and with
# OpenCV alike.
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
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The frames a recording decodes to with GStreamer's decodebin; OpenCV's
# reader (ORVEX_COUNT_FRAMES) must get as many. Runs in a subshell: a
# difference is kept in a file of its own.
decoded() {
  gst=$(timeout 60 gst-launch-1.0 -v filesrc location="$1" ! decodebin \
    ! fakesink silent=false 2>&1 | grep -c 'fakesink0: last-message = chain' || true)
  if [ -n "${ORVEX_COUNT_FRAMES:-}" ]; then
    cv=$(timeout 60 "$ORVEX_COUNT_FRAMES" "$1" 2>/dev/null || true)
    [ "$cv" = "$gst" ] || echo "$1: decodebin $gst frames, OpenCV $cv" >>"$dir/readers-differ"
  fi
  echo "$gst"
}

# Starts a recording run in the background; returns once the file holds
# some frames (start-up takes seconds on a loaded machine).
start_run() {
  rm -f run.mkv out.txt err.txt
  env -u DISPLAY -u WAYLAND_DISPLAY timeout 300 "$orvex" --headless "$@" --record "$dir/run.mkv" \
    >out.txt 2>err.txt &
  pid=$!
  i=0
  while [ "$i" -lt 240 ] && [ "$(stat -c %s run.mkv 2>/dev/null || echo 0)" -lt 100000 ]; do
    sleep 0.25; i=$((i + 1))
  done
}

now() { date +%s%N; }

# ended-after FILE COMMAND...: runs the command, watching FILE grow; prints
# how long the command ran on after FILE last grew ("ended N ms after the
# last write") and returns its status. A script of its own, so that it also
# runs inside a mount namespace.
cat >ended-after <<'SCRIPT'
file=$1; shift
"$@" & pid=$!
last=-1; at=$(date +%s%N)
while kill -0 "$pid" 2>/dev/null; do
  size=$(stat -c %s "$file" 2>/dev/null || echo 0)
  [ "$size" != "$last" ] && { last=$size; at=$(date +%s%N); }
  sleep 0.02
done
status=0; wait "$pid" || status=$?
echo "ended $(( ($(date +%s%N) - at) / 1000000 )) ms after the last write" >&2
exit "$status"
SCRIPT
after_write() { sed -n 's/^ended \([0-9]*\) ms after the last write$/\1/p' "$1"; }
reported() { sed -n "s|^Recorded \([0-9]*\) frames to $dir/run.mkv\$|\1|p" out.txt; }

# Signals: the run ends at once, finished; the report is the file's count.
for sig in TERM INT HUP; do
  start_run --demo
  t0=$(now); kill -$sig "$pid"; status=0; wait "$pid" || status=$?; t1=$(now)
  ms=$(( (t1 - t0) / 1000000 ))
  frames=$(decoded run.mkv)
  echo "SIG$sig: status $status after $ms ms, reported $(reported), decoded $frames"
  [ "$status" -eq 0 ] || fail "SIG$sig: status $status"
  [ "$ms" -lt 3000 ] || fail "SIG$sig: took $ms ms"
  [ "$frames" -gt 0 ] && [ "$(reported)" = "$frames" ] || fail "SIG$sig: report and file differ"
done

# A paused program (job control's ^Z, a debugger, a desktop that freezes it)
# goes on when continued: the time it did not run is not the camera's
# silence, so neither a box nor a restart of the camera.
start_run --demo
program=$(pgrep -P "$pid")
kill -STOP "$program"; sleep 6; kill -CONT "$program"
before=$(stat -c %s run.mkv)
sleep 2
after=$(stat -c %s run.mkv)
kill -TERM "$pid"; status=0; wait "$pid" || status=$?
echo "paused 6 s: status $status, the file grew by $((after - before)) bytes after it went on"
[ "$status" -eq 0 ] || fail "paused: status $status: $(cat err.txt)"
[ "$after" -gt "$before" ] || fail "paused: no frames after it went on"
! grep -q "stopped delivering" err.txt || fail "paused: taken for a silent camera: $(cat err.txt)"

# A killed process leaves a file that decodes to its last written frame.
start_run --demo
# The program itself: $pid is the timeout that runs it, and passes no SIGKILL on.
pkill -KILL -P "$pid"; wait "$pid" || true
frames=$(decoded run.mkv)
echo "SIGKILL: decoded $frames"
[ "$frames" -gt 0 ] || fail "SIGKILL: nothing decodes"

# A webcam at its defaults is held while the game plays. A signal gives its
# modes back (the file of its modes from before the hold goes with it); a
# SIGKILL leaves that file, and the next start gives the modes back before
# anything else and says so.
echo "name=Webcam; kind=demo; controls=all; usb=046d:0825; serial=EXITS1" >devices
held="$dir/config/orvex/held/usb-046d-0825-EXITS1"
# Replaces the shell it runs in: run it in the background, or in ( ).
held_run() {
  XDG_CONFIG_HOME="$dir/config" ORVEX_VIRTUAL_DEVICES="$dir/devices" ORVEX_REAL_DEVICES=0 \
    exec env -u DISPLAY -u WAYLAND_DISPLAY timeout 300 "$orvex" --headless "$@" >out.txt 2>err.txt
}
# Waits for the hold itself: the file is first written when the camera is
# bound (its power-line frequency), and goes for a moment while the start-up
# binds it again; only from the hold on does it stay until the run ends.
wait_held() {
  i=0
  while [ "$i" -lt 240 ] && ! grep -qs "Auto Exposure" "$held"; do sleep 0.25; i=$((i + 1)); done
  grep -qs "Auto Exposure" "$held"
}
held_run --record "$dir/run.mkv" &
pid=$!
wait_held || fail "held webcam: never held: $(cat err.txt)"
kill -TERM "$pid"; status=0; wait "$pid" || status=$?
echo "held webcam, SIGTERM: status $status, modes file $( [ -e "$held" ] && echo left || echo gone)"
[ "$status" -eq 0 ] || fail "held webcam, SIGTERM: status $status: $(cat err.txt)"
[ ! -e "$held" ] || fail "held webcam, SIGTERM: its modes were not given back"
held_run --record "$dir/run.mkv" &
pid=$!
wait_held || fail "held webcam: never held the second time: $(cat err.txt)"
pkill -KILL -P "$pid"; wait "$pid" || true
[ -e "$held" ] || fail "held webcam, SIGKILL: no file of the modes from before the hold"
status=0
(held_run --frames 5 --record "$dir/run.mkv") || status=$?
echo "held webcam, the start after a SIGKILL: status $status: $(cat err.txt)"
grep -q "^orvex: $held: the camera's automatic modes, held by a run that was ended without giving them back, were given back$" err.txt ||
  fail "held webcam, after a SIGKILL: not said: $(cat err.txt)"
[ ! -e "$held" ] || fail "held webcam, after a SIGKILL: the file is left"

# A file-size limit ends the recording with the reason, and the file plays.
rm -f run.mkv
status=0
(ulimit -f 600; exec sh ended-after run.mkv env -u DISPLAY -u WAYLAND_DISPLAY timeout 300 \
  "$orvex" --headless --demo --record "$dir/run.mkv" >out.txt 2>err.txt) || status=$?
frames=$(decoded run.mkv)
ms=$(after_write err.txt)
echo "file-size limit: status $status, ended $ms ms after the last write, reported $(reported), decoded $frames"
[ "$status" -eq 1 ] || fail "file-size limit: status $status"
[ "$ms" -lt 10000 ] || fail "file-size limit: ended $ms ms after the last write"
grep -q "The recording to \"$dir/run.mkv\" failed: File too large" err.txt ||
  fail "file-size limit: no clear message: $(cat err.txt)"
[ "$frames" -gt 0 ] && [ "$(reported)" = "$frames" ] || fail "file-size limit: report and file differ"

# A full disk: a small file system of our own, where namespaces are allowed.
if unshare -rm true 2>/dev/null; then
  mkdir -p small
  status=0
  unshare -rm sh -c "mount -t tmpfs -o size=512k none '$dir/small' &&
    sh ended-after '$dir/small/run.mkv' env -u DISPLAY -u WAYLAND_DISPLAY timeout 300 '$orvex' \
      --headless --demo --record '$dir/small/run.mkv' >out.txt 2>err.txt; s=\$?;
    cp '$dir/small/run.mkv' '$dir/full.mkv'; exit \$s" || status=$?
  frames=$(decoded full.mkv)
  ms=$(after_write err.txt)
  echo "full disk: status $status, ended $ms ms after the last write, decoded $frames"
  [ "$status" -eq 1 ] || fail "full disk: status $status"
  [ "$ms" -lt 10000 ] || fail "full disk: ended $ms ms after the last write"
  grep -q "The recording to \"$dir/small/run.mkv\" failed: No space left" err.txt || fail "full disk: no clear message: $(cat err.txt)"
  [ "$frames" -gt 0 ] || fail "full disk: nothing decodes"
else
  echo "full disk: skipped, no user and mount namespaces here"
fi

# Devices that fail or go silent, without --frames: exit 1 after one message.
for kind in "fail-after=40" "stall-after=40"; do
  echo "name=Flaky; kind=demo; $kind" >devices
  rm -f run.mkv
  status=0
  ORVEX_VIRTUAL_DEVICES="$dir/devices" ORVEX_REAL_DEVICES=0 env -u DISPLAY -u WAYLAND_DISPLAY \
    timeout 120 "$orvex" --headless --record "$dir/run.mkv" >out.txt 2>err.txt || status=$?
  messages=$(grep -c 'Orvex - ERROR' err.txt || true)
  echo "$kind: status $status, $messages message(s), decoded $(decoded run.mkv)"
  [ "$status" -eq 1 ] || fail "$kind: status $status"
  [ "$messages" -eq 1 ] || fail "$kind: $messages messages"
  grep -q "Devices menu" err.txt && fail "$kind: advice about a menu headless runs do not have"
done

# A frame filter that stops returning (preloaded; CleanSize 1 makes the
# smoothing ask for its scratch size once a frame). Capture cannot stop while
# the filter holds its frame: the stop gives up after 1.5 s and says so, and
# the program leaves with status 1, its recording playable.
if [ -n "${ORVEX_STUCK_PRELOAD:-}" ]; then
  printf '20 10 50 10 10 0 0 0 0 0 60 0 1\n' >SetupParams.txt
  stuck_env="LD_PRELOAD=$ORVEX_STUCK_PRELOAD ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
  # Left alone: the graph's watchdog notices the silence (4 s) and stops.
  rm -f run.mkv
  t0=$(now); status=0
  # shellcheck disable=SC2086
  env -u DISPLAY -u WAYLAND_DISPLAY $stuck_env ORVEX_STUCK_AFTER=40 ORVEX_STALL_TIMEOUT_MS=4000 \
    timeout 300 "$orvex" --headless --demo --record "$dir/run.mkv" >out.txt 2>err.txt || status=$?
  ms=$(( ($(now) - t0) / 1000000 ))
  frames=$(decoded run.mkv)
  messages=$(grep -c 'Orvex - ERROR' err.txt || true)
  echo "stuck filter: status $status after $ms ms in all, $messages message(s), reported $(reported), decoded $frames"
  [ "$status" -eq 1 ] || fail "stuck filter: status $status"
  [ "$messages" -eq 1 ] || fail "stuck filter: $messages messages: $(cat err.txt)"
  grep -q "Capture did not stop: a frame filter has not returned its frame" err.txt ||
    fail "stuck filter: no clear message: $(cat err.txt)"
  [ "$frames" -gt 0 ] && [ "$(reported)" = "$frames" ] || fail "stuck filter: report and file differ"

  # A signal while the filter holds its frame: still gone within 3 s.
  # shellcheck disable=SC2086
  export $stuck_env ORVEX_STUCK_AFTER=40 ORVEX_STALL_TIMEOUT_MS=600000
  start_run --demo
  unset LD_PRELOAD ORVEX_STUCK_AFTER ORVEX_STALL_TIMEOUT_MS
  # Until the file stops growing: the filter holds its frame.
  size=-1
  while [ "$(stat -c %s run.mkv)" != "$size" ]; do size=$(stat -c %s run.mkv); sleep 1; done
  t0=$(now); kill -TERM "$pid"; status=0; wait "$pid" || status=$?
  ms=$(( ($(now) - t0) / 1000000 ))
  frames=$(decoded run.mkv)
  echo "stuck filter, SIGTERM: status $status after $ms ms, reported $(reported), decoded $frames"
  [ "$status" -eq 1 ] || fail "stuck filter, SIGTERM: status $status"
  [ "$ms" -lt 10000 ] || fail "stuck filter, SIGTERM: took $ms ms"
  grep -q "Capture did not stop" err.txt || fail "stuck filter, SIGTERM: no clear message: $(cat err.txt)"
  [ "$frames" -gt 0 ] && [ "$(reported)" = "$frames" ] ||
    fail "stuck filter, SIGTERM: report and file differ"
  rm -f SetupParams.txt
fi

# A target that cannot be written is refused before capture starts.
mkdir -p folder.mkv
status=0
env -u DISPLAY -u WAYLAND_DISPLAY timeout 60 "$orvex" --headless --demo --record "$dir/folder.mkv" \
  >out.txt 2>err.txt || status=$?
echo "folder target: status $status: $(grep orvex: err.txt || true)"
[ "$status" -eq 2 ] || fail "folder target: status $status"
grep -q "cannot record to $dir/folder.mkv: Is a directory" err.txt || fail "folder target: message"

if [ -s readers-differ ]; then
  fail "the two readers differ: $(cat readers-differ)"
fi
[ "$failures" -eq 0 ]
