#!/bin/sh
# A registry or a frame-tap module that others could have written is refused
# with one line on standard error that names the file and the rule, ahead of
# the capture library's own error texts, which stay as they are: the three
# boxes of a start without the frame-tap module, each once.
# Arguments: the program, orvex-regsvr, the frame-tap module, the assets.
set -eu
orvex=$1 regsvr=$2 proxy=$3 assets=$4
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

export ORVEX_REGISTRY="$dir/registry"
cp "$proxy" "$dir/OrvexProxy.ax"
chmod 755 "$dir/OrvexProxy.ax"
"$regsvr" "$dir/OrvexProxy.ax" >/dev/null
for d in images sounds demo; do ln -s "$assets/$d" "$dir/$d"; done
cd "$dir"

run() {
  set +e
  env -u DISPLAY -u WAYLAND_DISPLAY timeout 60 "$orvex" --headless --demo --frames 5 \
    >"$dir/out" 2>"$dir/err"
  rc=$?
  set -e
  cat "$dir/err"
  [ "$rc" -eq 1 ] || fail "exit status $rc"
}

# $1: the refused file; $2: the rule it failed.
check() {
  [ "$(grep -c ': refused: ' "$dir/err")" -eq 1 ] || fail "not one refusal line"
  [ "$(head -n 1 "$dir/err")" = "$1: refused: $2" ] || fail "first line: $(head -n 1 "$dir/err")"
  sed -n 2p "$dir/err" | grep -qxF 'Orvex - ERROR: FAILED(lastHRESULT=0x80070005) in CoCreateInstance(CLSID_OrvexProxy, NULL, CLSCTX_INPROC_SERVER, IID_IOrvexProxy, (void**)&g_pOrvexProxy)' ||
    fail "the library's first error text changed"
  # After the box, what to do: the command that registers the module.
  sed -n 3p "$dir/err" | grep -q '^orvex: the frame-tap module is not registered for this user, or cannot be loaded; register it with: .*/orvex-regsvr .*/OrvexProxy\.ax$' ||
    fail "no line saying how to register the module"
  [ "$(grep -c '^Orvex - ERROR: ' "$dir/err")" -eq 3 ] || fail "not the three boxes"
}

chmod 666 "$ORVEX_REGISTRY"
run
check "$ORVEX_REGISTRY" "writable by others (mode 0666)"
chmod 600 "$ORVEX_REGISTRY"

chmod 664 "$dir/OrvexProxy.ax"
run
check "$dir/OrvexProxy.ax" "writable by its group (mode 0664)"
echo ok
