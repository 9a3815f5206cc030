#!/bin/sh
# Installs what is missing, builds the game and runs it. Arguments go to the
# program; without any it plays with the webcam when there is one, else on
# the demo camera, and without a display it plays one whole demo game
# headless, recording what it shows to a file whose name it prints. With
# arguments, no display still adds --headless and no webcam --demo.
#
# The game reads and writes its files in the working directory (images/,
# sounds/, SetupParams.txt, highscore.txt): it runs in a folder of the user's
# own, where images/, sounds/ and demo/ lead to this checkout's assets.
set -eu
cd "$(dirname "$0")/.."
top=$(pwd)
./tools/install-deps.sh
# Configured once (the build itself configures again when a CMake file
# changes); the build's lines are shown only when it fails.
mkdir -p build
log=build/run-game.log
[ -f build/build.ninja ] ||
  echo "Building the game: the first build takes some minutes (its lines go to $log)"
{
  [ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build -j "$(nproc)" --target orvex OrvexProxy orvex-regsvr
} >"$log" 2>&1 || {
  cat "$log" >&2
  echo "run-game: the build failed (above)" >&2
  exit 1
}
# The capture library creates the frame tap by class id: register the module
# for this user ($XDG_CONFIG_HOME/orvex/registry). Only a module writable by
# its owner alone is loaded.
chmod go-w build/bin/OrvexProxy.ax
./build/bin/orvex-regsvr build/bin/OrvexProxy.ax >/dev/null

# The user's data folder: $XDG_DATA_HOME when absolute (a relative one is
# ignored), else under the home folder, which is the password database's
# when HOME is unset.
home=${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}
case ${XDG_DATA_HOME:-} in
  /*) data=$XDG_DATA_HOME/kragmoor ;;
  *) data=$home/.local/share/kragmoor ;;
esac
mkdir -p "$data"
for d in images sounds demo; do
  ln -sfn "$top/assets/$d" "$data/$d"
done
cd "$data"

# What a run without options plays: the installed launcher's own choice.
# shellcheck source=../share/default-options.sh
. "$top/share/default-options.sh"
echo "Playing in $data"
exec "$top/build/bin/orvex" "$@"
