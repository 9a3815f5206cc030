# What a run plays, for the installed launcher and for tools/run-game.sh
# alike. Sourced with the run's arguments as "$@" and the game's data folder
# in $data. Without options: without a display it records a headless game
# on the demo camera (keeping the last five such recordings), without a
# webcam it plays on the demo camera, and it says which in one line. With
# options they hold, and what the machine lacks is still made up for: no
# display adds --headless, no webcam --demo, each said in one line (--help
# and --version are left as they are).

# A V4L2 node of index 0 is a device's capture node (the others carry
# metadata). KRAGMOOR_VIDEO4LINUX: the class folder to look in, for tests.
has_camera() {
  for index in "${KRAGMOOR_VIDEO4LINUX:-/sys/class/video4linux}"/video*/index; do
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

# $1: an option; the rest: the arguments. The option is among them as the
# program reads them: a value is not an option ("--record --demo" records to
# "--demo").
has_option() {
  wanted=$1
  shift
  skip=0
  for arg in "$@"; do
    if [ "$skip" = 1 ]; then
      skip=0
      continue
    fi
    case $arg in
      --record | --frames | --size) skip=1 ;;
      "$wanted" | "$wanted"=*) return 0 ;;
    esac
  done
  return 1
}

no_display() {
  [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]
}

if [ $# -eq 0 ]; then
  if no_display; then
    keep_last_recordings "$data"
    video="$data/kragmoor-$(date +%Y%m%d-%H%M%S).mkv"
    echo "No display: playing headless on the demo camera, recording to $video"
    set -- --headless --demo --frames 2727 --record "$video"
  elif ! has_camera; then
    echo "No webcam found: playing on the demo camera"
    set -- --demo
  fi
elif ! has_option --help "$@" && ! has_option -h "$@" && ! has_option --version "$@"; then
  if no_display && ! has_option --headless "$@"; then
    echo "No display: playing headless"
    set -- --headless "$@"
  fi
  if ! has_camera && ! has_option --demo "$@"; then
    echo "No webcam found: playing on the demo camera"
    set -- --demo "$@"
  fi
fi
