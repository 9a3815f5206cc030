#!/bin/sh
# orvex-regsvr registers and unregisters a module in the registry that
# ORVEX_REGISTRY names, reports a failing call with its result code, and
# refuses, without loading it, a module that others could have written.
# Usage: regsvr_test.sh TOOL MODULE
set -eu
tool=$1
module=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export ORVEX_REGISTRY="$dir/registry"
fail() { echo "FAIL: $*" >&2; exit 1; }

cp "$module" "$dir/OrvexProxy.ax"
chmod 755 "$dir/OrvexProxy.ax"

"$tool" "$dir/OrvexProxy.ax" >"$dir/out" || fail "register"
grep -q "DllRegisterServer in $dir/OrvexProxy.ax succeeded" "$dir/out" || fail "success text"
grep -qF "@=\"$dir/OrvexProxy.ax\"" "$ORVEX_REGISTRY" || fail "server path not registered"
grep -qF '"ThreadingModel"="Both"' "$ORVEX_REGISTRY" || fail "threading model"

# A relative name registers the full path.
(cd "$dir" && "$tool" OrvexProxy.ax >/dev/null) || fail "register by relative name"
grep -qF "@=\"$dir/OrvexProxy.ax\"" "$ORVEX_REGISTRY" || fail "relative name not resolved"

"$tool" -u "$dir/OrvexProxy.ax" >/dev/null || fail "unregister"
! grep -q InprocServer32 "$ORVEX_REGISTRY" || fail "still registered"
"$tool" -u "$dir/OrvexProxy.ax" >/dev/null || fail "unregister twice"

# A registry that others may write is refused: exit 1 and the code.
"$tool" "$dir/OrvexProxy.ax" >/dev/null
chmod 666 "$ORVEX_REGISTRY"
set +e
"$tool" "$dir/OrvexProxy.ax" >/dev/null 2>"$dir/err"
rc=$?
set -e
[ "$rc" -eq 1 ] || fail "exit status $rc for a refused registry"
grep -qF 'DllRegisterServer' "$dir/err" || fail "call not named"
grep -qF 'FAILED(lastHRESULT=0x80070005)' "$dir/err" || fail "code not printed: $(cat "$dir/err")"
chmod 600 "$ORVEX_REGISTRY"

# A module that others could have written is refused before it is loaded,
# registering or unregistering: exit 3, one line with the rule, the registry
# as it was, and the dynamic loader never asked for the file.
"$tool" "$dir/OrvexProxy.ax" >/dev/null || fail "register again"
cp "$ORVEX_REGISTRY" "$dir/registry.before"
cp "$module" "$dir/Other.ax"
for mode in 666 646 775; do
  for option in "" -u; do
    for name in Other.ax OrvexProxy.ax; do
      chmod "$mode" "$dir/$name"
      set +e
      # shellcheck disable=SC2086
      LD_DEBUG=files "$tool" $option "$dir/$name" >"$dir/out" 2>"$dir/err"
      rc=$?
      set -e
      case $mode in 775) rule="writable by its group (mode 0$mode)" ;;
                    *) rule="writable by others (mode 0$mode)" ;; esac
      what="$option $name mode $mode"
      [ "$rc" -eq 3 ] || fail "exit status $rc for $what"
      [ ! -s "$dir/out" ] || fail "output for $what: $(cat "$dir/out")"
      grep -v '^ *[0-9]*:' "$dir/err" >"$dir/said" || true
      [ "$(cat "$dir/said")" = "orvex-regsvr: $dir/$name: refused: $rule" ] ||
        fail "message for $what: $(cat "$dir/said")"
      ! grep -qE "file=(/proc/self/fd/|$dir/)" "$dir/err" || fail "$what was loaded"
      cmp -s "$ORVEX_REGISTRY" "$dir/registry.before" || fail "registry changed by $what"
    done
  done
done
chmod 755 "$dir/OrvexProxy.ax"
# The loader's log does name a module that is loaded (so the check above can
# see one): the file checked, through the descriptor it was checked on.
LD_DEBUG=files "$tool" "$dir/OrvexProxy.ax" >/dev/null 2>"$dir/err" || fail "register trusted"
grep -qE "file=/proc/self/fd/[0-9]+ " "$dir/err" || fail "loader log does not name loaded modules"
! grep -qF "file=$dir/OrvexProxy.ax" "$dir/err" || fail "loaded by name, not the file checked"

# Run by root, a module in a folder that another user owns is refused: that
# user could swap the file between the check and the load.
if [ "$(id -u)" -eq 0 ]; then
  mkdir "$dir/theirs"
  cp "$dir/OrvexProxy.ax" "$dir/theirs/OrvexProxy.ax"
  chown 65534 "$dir/theirs"
  set +e
  LD_DEBUG=files "$tool" "$dir/theirs/OrvexProxy.ax" >"$dir/out" 2>"$dir/err"
  rc=$?
  set -e
  [ "$rc" -eq 3 ] || fail "exit status $rc for a module in another user's folder"
  grep -v '^ *[0-9]*:' "$dir/err" >"$dir/said" || true
  [ "$(cat "$dir/said")" = "orvex-regsvr: $dir/theirs/OrvexProxy.ax: refused: folder $dir/theirs: owned by uid 65534, not by you or root" ] ||
    fail "message for another user's folder: $(cat "$dir/said")"
  ! grep -qE "file=(/proc/self/fd/|$dir/)" "$dir/err" || fail "module in another user's folder was loaded"
fi

# Usage and load failures.
set +e
"$tool" >/dev/null 2>&1; [ $? -eq 2 ] || fail "no module: not a usage error"
"$tool" -x "$dir/OrvexProxy.ax" >/dev/null 2>&1; [ $? -eq 2 ] || fail "bad option"
"$tool" "$dir/missing.ax" >/dev/null 2>&1; [ $? -eq 3 ] || fail "missing module"
echo "not a module" >"$dir/text.ax"
"$tool" "$dir/text.ax" >/dev/null 2>&1; [ $? -eq 3 ] || fail "text file"
set -e
echo ok
