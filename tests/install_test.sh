#!/bin/sh
# The installed game starts from any prefix: installed into a scratch
# prefix, its desktop entries and metainfo validate, its choice for a run
# without options is a headless demo recording, its launcher (also through a
# link) plays a headless demo game with HOME and the XDG folders in scratch
# folders (and starts with HOME unset), answers --help and --version under
# its own name writing nothing, and a launcher missing one of its parts says
# so and writes nothing.
# Arguments: cmake, the build folder.
set -eu
cmake=$1 build=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

"$cmake" --install "$build" --prefix "$dir/prefix" >/dev/null
for entry in "$dir"/prefix/share/applications/*.desktop; do
  desktop-file-validate "$entry" || fail "$entry does not validate"
done
for info in "$dir"/prefix/share/metainfo/*.xml; do
  appstreamcli validate --no-net "$info" >"$dir/validate" 2>&1 || {
    cat "$dir/validate"; fail "$info does not validate"
  }
done
[ -f "$dir/prefix/share/icons/hicolor/scalable/apps/org.kragmoor.Kragmoor.svg" ] ||
  fail "no scalable icon"
kragmoor=$dir/prefix/games/kragmoor

# $1: a scratch name; the rest: the command. Runs it as a new user would.
as_user() {
  name=$1; shift
  mkdir -p "$dir/$name/home"
  env -u DISPLAY -u WAYLAND_DISPLAY -u ORVEX_REGISTRY HOME="$dir/$name/home" \
    XDG_DATA_HOME="$dir/$name/data" XDG_CONFIG_HOME="$dir/$name/config" "$@"
}

# Without a display and without options the launcher records a whole demo
# game: its installed choice says so (checked here on its own: a whole game
# takes minutes in the sanitizer builds). Of its earlier recordings the
# newest four stay, to be five with the new one; files named otherwise stay.
mkdir -p "$dir/choice"
for day in 01 02 03 04 05 06; do : >"$dir/choice/kragmoor-202612$day-120000.mkv"; done
: >"$dir/choice/kragmoor-mine.mkv"
: >"$dir/choice/kragmoor-20261201-120000.mkv.part"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY sh -c \
  'data=$1; shift; . "$0"; echo "options: $*"' \
  "$dir/prefix/share/kragmoor/default-options.sh" "$dir/choice")
echo "$out"
echo "$out" | grep -q "^No display: playing headless on the demo camera, recording to $dir/choice/kragmoor-.*\.mkv\$" ||
  fail "the launcher's choice does not say what it plays"
echo "$out" | grep -q "^options: --headless --demo --frames [0-9]* --record $dir/choice/" ||
  fail "the launcher's choice is not a headless demo recording"
kept=$(cd "$dir/choice" && LC_ALL=C ls | paste -sd' ')
[ "$kept" = "kragmoor-20261201-120000.mkv.part kragmoor-20261203-120000.mkv kragmoor-20261204-120000.mkv kragmoor-20261205-120000.mkv kragmoor-20261206-120000.mkv kragmoor-mine.mkv" ] ||
  fail "the recordings kept: $kept"
[ "$(echo "$out" | grep -c '^Removed the old recording ')" -eq 2 ] &&
  echo "$out" | grep -q "^Removed the old recording $dir/choice/kragmoor-20261201-120000.mkv (the last five are kept)\$" ||
  fail "the removed recordings were not said"

# With options they hold, and what the machine lacks is made up for as
# without them: display, webcam and the options given, against the options
# the program gets. A value is not an option; --help and --version stay.
mkdir -p "$dir/v4l/video0" "$dir/no-v4l"
echo 0 >"$dir/v4l/video0/index"
while IFS='|' read -r display camera given expected; do
  v4l=$dir/no-v4l
  [ "$camera" = yes ] && v4l=$dir/v4l
  # shellcheck disable=SC2086
  got=$(env -u DISPLAY -u WAYLAND_DISPLAY ${display:+DISPLAY=$display} \
    KRAGMOOR_VIDEO4LINUX="$v4l" sh -c 'data=$1; shift; . "$0" >/dev/null; echo "$*"' \
    "$dir/prefix/share/kragmoor/default-options.sh" "$dir/choice" $given)
  [ "$got" = "$expected" ] ||
    fail "display '$display', webcam $camera, options '$given': got '$got', not '$expected'"
done <<'TABLE'
|no|--frames 300|--demo --headless --frames 300
|no|--record --demo --frames 5|--demo --headless --record --demo --frames 5
|no|--headless --demo|--headless --demo
|yes|--frames 300|--headless --frames 300
:9|no|--stats|--demo --stats
:9|yes|--stats|--stats
|no|--help|--help
|no|--frames 5 --version|--frames 5 --version
TABLE

# The installed launcher plays a headless demo, recorded.
status=0
out=$(as_user first timeout 300 "$kragmoor" --headless --demo --frames 300 \
  --record "$dir/first/run.mkv") || status=$?
echo "$out"
[ "$status" -eq 0 ] || fail "the launcher ended with $status"
frames=$(echo "$out" | sed -n 's/^Recorded \([0-9]*\) frames to .*/\1/p')
[ "${frames:-0}" -ge 250 ] || fail "recorded ${frames:-no} frames"
[ -L "$dir/first/data/kragmoor/images" ] || fail "the user's data folder has no pictures"

# --help and --version are the launcher's: under its name, nothing written.
out=$(as_user asked timeout 60 "$kragmoor" --help) || fail "kragmoor --help failed"
echo "$out" | head -n 2
echo "$out" | grep -q '^usage: kragmoor \[--demo\]' || fail "--help does not name kragmoor"
echo "$out" | grep -q 'orvex' && fail "--help names the program behind the launcher"
out=$(as_user asked timeout 60 "$kragmoor" --frames 5 --version) || fail "kragmoor --version failed"
[ "$out" = "Kragmoor 1.0" ] || fail "kragmoor --version said: $out"
[ ! -e "$dir/asked/data" ] && [ ! -e "$dir/asked/config" ] || fail "--help or --version wrote files"

# Through a link in another folder, as a user's own bin folder would hold it.
mkdir -p "$dir/links"
ln -s "$kragmoor" "$dir/links/kragmoor"
short="--headless --demo --frames 20"
# shellcheck disable=SC2086
as_user linked timeout 120 "$dir/links/kragmoor" $short >/dev/null || fail "the linked launcher failed"
[ -L "$dir/linked/data/kragmoor/images" ] || fail "the linked launcher did not start the game"

# HOME unset (a service, a cron job): the launcher does not fail, and the
# folders come from the XDG variables.
# shellcheck disable=SC2086
as_user nohome env -u HOME timeout 120 "$kragmoor" $short >/dev/null ||
  fail "the launcher failed without HOME"
[ -d "$dir/nohome/data/kragmoor" ] && [ -s "$dir/nohome/config/orvex/registry" ] ||
  fail "without HOME the folders were not the XDG ones"

# A part missing: one line, status 1, nothing written for the user.
rm "$(find "$dir/prefix" -name OrvexProxy.ax)"
status=0
err=$(as_user broken timeout 60 "$kragmoor" 2>&1 >/dev/null) || status=$?
echo "missing module: status $status: $err"
[ "$status" -eq 1 ] || fail "a launcher missing its module ended with $status"
echo "$err" | grep -q "^kragmoor: cannot start: .*OrvexProxy.ax is missing" || fail "no clear message"
[ ! -e "$dir/broken/data" ] && [ ! -e "$dir/broken/config" ] || fail "files were written for the user"

[ "$failures" -eq 0 ]
