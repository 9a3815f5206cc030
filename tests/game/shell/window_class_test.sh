#!/bin/sh
# Each desktop entry names the window its program opens: the entry's
# StartupWMClass is the instance of the running window's WM_CLASS, so that a
# dock that matches windows by class shows the running game (started as the
# program orvex, as the launcher starts it) and viewer as their entries.
# Runs on a display (xvfb-run). Arguments: the game, the viewer,
# orvex-regsvr, the frame-tap module, the assets, the desktop entries' folder.
set -eu
orvex=$1 view=$2 regsvr=$3 proxy=$4 assets=$5 apps=$6
dir=$(mktemp -d)
trap 'kill $pid 2>/dev/null || true; rm -rf "$dir"' EXIT
pid=
export ORVEX_REGISTRY="$dir/registry"
chmod go-w "$proxy"
"$regsvr" "$proxy" >/dev/null
for d in images sounds demo; do ln -s "$assets/$d" "$dir/$d"; done
cd "$dir"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# $1: the start of a window's title. Prints the window's WM_CLASS as its
# instance and class, once the window is there.
window_class() {
  i=0
  while [ "$i" -lt 240 ]; do
    id=$(xwininfo -root -tree | sed -n "s/^ *\(0x[0-9a-f]*\) \"$1[^\"]*\":.*/\1/p" | head -n 1)
    if [ -n "$id" ]; then
      xprop -id "$id" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "\(.*\)", "\(.*\)"$/\1 \2/p'
      return 0
    fi
    sleep 0.25
    i=$((i + 1))
  done
  echo "no window titled $1"
}

# $1: the desktop entry, $2: the window's title; the rest: the program.
check() {
  name=$1 entry=$apps/$1 title=$2
  shift 2
  wanted=$(sed -n 's/^StartupWMClass=//p' "$entry")
  [ -n "$wanted" ] || fail "$entry has no StartupWMClass"
  "$@" >/dev/null 2>&1 &
  pid=$!
  class=$(window_class "$title")
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "$name: StartupWMClass=$wanted, the window's class: $class"
  [ "${class%% *}" = "$wanted" ] || fail "$name does not name the window of $*"
}

check org.kragmoor.Kragmoor.desktop Kragmoor env ALSOFT_DRIVERS=null "$orvex" --demo
check org.kragmoor.OrvexView.desktop "Orvex View" "$view" --demo

[ "$failures" -eq 0 ]
