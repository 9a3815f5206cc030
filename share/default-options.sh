# What a run without options plays, for the installed launcher and for
# tools/run-game.sh alike. Sourced with the run's arguments as "$@" and the
# game's data folder in $data: without a display it records a headless game
# on the demo camera (keeping the last five such recordings), without a
# webcam it plays on the demo camera, and it says which in one line.

# A V4L2 node of index 0 is a device's capture node (the others carry
# metadata).
has_camera() {
  for index in /sys/class/video4linux/video*/index; do
    [ -r "$index" ] && [ "$(cat "$index")" = 0 ] && return 0
  done
  return 1
}

# $1: the data folder. A whole game recorded is some 110 MB: of the
# recordings named here (kragmoor-DATE-TIME.mkv, whose names sort by time)
# the newest four are kept, to be five with the next one; a file of any other
# name is never touched. Says which it removes.
keep_last_recordings() {
  set -- "$1"/kragmoor-[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]-[0-9][0-9][0-9][0-9][0-9][0-9].mkv
  [ -e "$1" ] || return 0
  while [ $# -gt 4 ]; do
    rm -f -- "$1" && echo "Removed the old recording $1 (the last five are kept)"
    shift
  done
}

if [ $# -eq 0 ]; then
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    keep_last_recordings "$data"
    video="$data/kragmoor-$(date +%Y%m%d-%H%M%S).mkv"
    echo "No display: playing headless on the demo camera, recording to $video"
    set -- --headless --demo --frames 2727 --record "$video"
  elif ! has_camera; then
    echo "No webcam found: playing on the demo camera"
    set -- --demo
  fi
fi
