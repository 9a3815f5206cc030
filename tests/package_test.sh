#!/bin/sh
# The Debian packages as a user meets them: made from the build by CPack,
# checked by lintian, installed with apt-get, the installed game played
# headless and the viewer asked for its options by an unprivileged user with
# a fresh home, a host compiled against liborvex-dev through pkg-config and
# run, then the packages purged and nothing of ours left outside that home.
# Installing needs root (CI runs as root): without it the test says so and
# is skipped, as it is on a machine where our packages are installed already.
# Usage: package_test.sh CPACK BUILD_DIR HOST_SOURCE CXX
set -eu
cpack=$1 build=$2 host=$3 cxx=$4
packages="kragmoor liborvex-dev liborvex0"
skip() { echo "package_test: skipped: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "installing packages needs root"
for p in $packages; do
  if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "installed"; then
    skip "$p is installed on this machine, and this test would remove it"
  fi
done
grep -q '^CMAKE_INSTALL_PREFIX:PATH=/usr$' "$build/CMakeCache.txt" ||
  skip "the build is not configured for /usr, where packages install"

dir=$(mktemp -d)
chmod 755 "$dir"
# The unprivileged user works from here: the test's own folder may be closed
# to it.
cd "$dir"
purge() { apt-get purge -y -q $packages >"$dir/purge.log" 2>&1; }
trap 'purge || true; rm -rf "$dir"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The user: nobody, with a home of its own and a bare environment.
user=nobody
home=$dir/home
mkdir "$home"
chown "$user" "$home"
as_user() {
  setpriv --reuid="$user" --regid=nogroup --clear-groups --reset-env \
    env HOME="$home" PATH=/usr/local/bin:/usr/bin:/bin:/usr/games ALSOFT_DRIVERS=null "$@"
}

"$cpack" --config "$build/CPackConfig.cmake" -B "$dir/debs" >"$dir/cpack.log" 2>&1 || {
  cat "$dir/cpack.log"; fail "the packages were not made"; exit 1
}
chmod -R a+rX "$dir/debs"
ls "$dir/debs"/*.deb

# lintian's remaining messages, infos included, are answered in the
# packages' own overrides (share/lintian/), each with its reason.
as_user lintian --display-info --fail-on error,warning,info "$dir"/debs/*.deb ||
  fail "lintian has messages the overrides do not answer"

DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
  "$dir"/debs/*.deb >"$dir/install.log" 2>&1 || {
  cat "$dir/install.log"; fail "apt-get could not install the packages"; exit 1
}
echo "installed: $(dpkg-query -W -f='${Package} ${Version}, ' $packages)"

# The game, as the user starts it from the path: a short headless demo,
# recorded; the launcher registers the module and makes the data folder.
status=0
as_user timeout 300 kragmoor --headless --demo --frames 60 --record "$home/run.mkv" \
  >"$dir/out" 2>&1 || status=$?
cat "$dir/out"
[ "$status" -eq 0 ] || fail "the installed game ended with $status"
grep -q '^Recorded [1-9][0-9]* frames' "$dir/out" || fail "the installed game recorded nothing"
[ -s "$home/.config/orvex/registry" ] || fail "the module was not registered for the user"
[ -L "$home/.local/share/kragmoor/images" ] || fail "no data folder for the user"
[ "$(as_user sh -c 'command -v kragmoor')" = /usr/games/kragmoor ] || fail "kragmoor is not in /usr/games"

out=$(as_user timeout 60 orvex-view --help) || fail "orvex-view --help failed"
echo "$out" | head -n 1
echo "$out" | grep -q '^Usage: orvex-view' || fail "orvex-view --help said: $out"
for page in kragmoor orvex-view orvex-regsvr; do
  [ -f "/usr/share/man/man1/$page.1.gz" ] || fail "no manual page for $page"
done

# A host against liborvex-dev, from the system's pkg-config, without a run
# path (the libraries are in the loader's own folder).
flags=$(pkg-config --cflags --libs orvex) || fail "pkg-config does not know orvex"
echo "pkg-config: $flags"
case $flags in *rpath*) fail "orvex.pc gives a run path for a system install" ;; esac
# shellcheck disable=SC2086
"$cxx" -std=c++17 -Wall -Wextra -Werror -o "$dir/host" "$host" $flags || fail "the host does not build"
printf 'name=Bars; kind=pattern; pattern=smpte\n' >"$dir/devices"
chmod a+r "$dir/devices"
as_user sh -c 'cd "$HOME" && ORVEX_VIRTUAL_DEVICES=$1 ORVEX_REAL_DEVICES=0 timeout 60 "$2"' \
  sh "$dir/devices" "$dir/host" >"$dir/host.out" 2>&1 || fail "the host failed"
cat "$dir/host.out"
grep -qx 'frames: flowing, width 352' "$dir/host.out" || fail "the host got no frames"

# Removed, nothing of ours is left on the system; the user's home keeps its
# files, as with every Debian package.
purge || { cat "$dir/purge.log"; fail "the packages were not purged"; }
left=$(find /usr /etc /opt /var/lib /var/cache -path /var/lib/dpkg/info -prune -o \
  \( -iname '*kragmoor*' -o -iname '*orvex*' \) -print 2>/dev/null || true)
[ -z "$left" ] || fail "left after the purge: $left"
left=$(ls /var/lib/dpkg/info 2>/dev/null | grep -E '^(kragmoor|liborvex)' || true)
[ -z "$left" ] || fail "dpkg still knows: $left"
[ -s "$home/.config/orvex/registry" ] || fail "the purge touched the user's home"

[ "$failures" -eq 0 ]
