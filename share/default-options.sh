# What a run without options plays, for the installed launcher and for
# tools/run-game.sh alike. Sourced with the run's arguments as "$@" and the
# game's data folder in $data: without a display it records a headless game
# on the demo camera, without a webcam it plays on the demo camera, and it
# says which in one line.

# A V4L2 node of index 0 is a device's capture node (the others carry
# metadata).
has_camera() {
  for index in /sys/class/video4linux/video*/index; do
    [ -r "$index" ] && [ "$(cat "$index")" = 0 ] && return 0
  done
  return 1
}

if [ $# -eq 0 ]; then
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    video="$data/kragmoor-$(date +%Y%m%d-%H%M%S).mkv"
    echo "No display: playing headless on the demo camera, recording to $video"
    set -- --headless --demo --frames 300 --record "$video"
  elif ! has_camera; then
    echo "No webcam found: playing on the demo camera"
    set -- --demo
  fi
fi
