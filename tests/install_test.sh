#!/bin/sh
# The installed game starts from any prefix: installed into a scratch
# prefix, its desktop entry validates, its choice for a run without options
# is a headless demo recording, its launcher (also through a link) plays a
# headless demo game with HOME and the XDG folders in scratch folders (and
# starts with HOME unset), and a launcher missing one of its parts says so
# and writes nothing.
# Arguments: cmake, the build folder.
set -eu
cmake=$1 build=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

"$cmake" --install "$build" --prefix "$dir/prefix" >/dev/null
desktop-file-validate "$dir/prefix/share/applications/org.kragmoor.Kragmoor.desktop" ||
  fail "the desktop entry does not validate"

# $1: a scratch name; the rest: the command. Runs it as a new user would.
as_user() {
  name=$1; shift
  mkdir -p "$dir/$name/home"
  env -u DISPLAY -u WAYLAND_DISPLAY -u ORVEX_REGISTRY HOME="$dir/$name/home" \
    XDG_DATA_HOME="$dir/$name/data" XDG_CONFIG_HOME="$dir/$name/config" "$@"
}

# Without a display and without options the launcher records a whole demo
# game: its installed choice says so (checked here on its own: a whole game
# takes minutes in the sanitizer builds).
out=$(env -u DISPLAY -u WAYLAND_DISPLAY sh -c \
  'data=$1; shift; . "$0"; echo "options: $*"' \
  "$dir/prefix/share/kragmoor/default-options.sh" "$dir/choice")
echo "$out"
echo "$out" | grep -q "^No display: playing headless on the demo camera, recording to $dir/choice/kragmoor-.*\.mkv\$" ||
  fail "the launcher's choice does not say what it plays"
echo "$out" | grep -q "^options: --headless --demo --frames [0-9]* --record $dir/choice/" ||
  fail "the launcher's choice is not a headless demo recording"

# The installed launcher plays a headless demo, recorded.
status=0
out=$(as_user first timeout 300 "$dir/prefix/bin/kragmoor" --headless --demo --frames 300 \
  --record "$dir/first/run.mkv") || status=$?
echo "$out"
[ "$status" -eq 0 ] || fail "the launcher ended with $status"
frames=$(echo "$out" | sed -n 's/^Recorded \([0-9]*\) frames to .*/\1/p')
[ "${frames:-0}" -ge 250 ] || fail "recorded ${frames:-no} frames"
[ -L "$dir/first/data/kragmoor/images" ] || fail "the user's data folder has no pictures"

# Through a link in another folder, as a user's own bin folder would hold it.
mkdir -p "$dir/links"
ln -s "$dir/prefix/bin/kragmoor" "$dir/links/kragmoor"
out=$(as_user linked timeout 60 "$dir/links/kragmoor" --version) || fail "the linked launcher failed"
echo "$out" | grep -q '^Kragmoor' || fail "the linked launcher did not start the game: $out"

# HOME unset (a service, a cron job): the launcher does not fail, and the
# folders come from the XDG variables.
out=$(as_user nohome env -u HOME timeout 60 "$dir/prefix/bin/kragmoor" --version) ||
  fail "the launcher failed without HOME"
echo "$out" | grep -q '^Kragmoor' || fail "without HOME the game did not start: $out"
[ -d "$dir/nohome/data/kragmoor" ] && [ -s "$dir/nohome/config/orvex/registry" ] ||
  fail "without HOME the folders were not the XDG ones"

# A part missing: one line, status 1, nothing written for the user.
rm "$(find "$dir/prefix" -name OrvexProxy.ax)"
status=0
err=$(as_user broken timeout 60 "$dir/prefix/bin/kragmoor" 2>&1 >/dev/null) || status=$?
echo "missing module: status $status: $err"
[ "$status" -eq 1 ] || fail "a launcher missing its module ended with $status"
echo "$err" | grep -q "^kragmoor: cannot start: .*OrvexProxy.ax is missing" || fail "no clear message"
[ ! -e "$dir/broken/data" ] && [ ! -e "$dir/broken/config" ] || fail "files were written for the user"

[ "$failures" -eq 0 ]
