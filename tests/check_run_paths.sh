#!/bin/sh
# The run paths of the built binaries and of an installation of them name no
# folder that the dynamic loader would take relative to the working folder:
# every entry is absolute or starts at the binary's own folder ($ORIGIN). An
# empty entry means the working folder, so a library dropped where the game
# is started would be loaded instead of ours.
# Usage: check_run_paths.sh CMAKE BUILD_DIR PROGRAM BINARY...
#   CMAKE, BUILD_DIR: to install the build into a scratch folder;
#   PROGRAM: the game program (also started to watch the loader);
#   BINARY: the other programs, libraries and modules that must be there.
# Every ELF file beside PROGRAM and in the installation is checked as well.
set -eu
cmake=$1 build=$2 program=$3
shift 3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failed=0

is_elf() { readelf -h "$1" >/dev/null 2>&1; }

# $1: a binary. Prints its run path entries (RUNPATH or RPATH), one a line.
entries() {
  readelf -d "$1" | sed -n 's/.*Library \(runpath\|rpath\): \[\(.*\)\]$/\2/p' | tr ':' '\n'
}

# $1: a binary; $2: "quiet" to print nothing when it passes.
check() {
  if ! is_elf "$1"; then
    echo "not a binary: $1"; failed=1; return
  fi
  # An empty run path has no entry and is not printed at all.
  readelf -d "$1" | grep -qE '\((RUNPATH|RPATH)\)' || return 0
  entries "$1" | while IFS= read -r entry; do
    case $entry in
      /* | '$ORIGIN' | '$ORIGIN/'* | '${ORIGIN}' | '${ORIGIN}/'*) ;;
      '') echo "$1: empty run path entry (the working folder): $(entries "$1" | paste -sd:)"; exit 1 ;;
      *) echo "$1: run path entry relative to the working folder: $entry"; exit 1 ;;
    esac
  done || failed=1
  [ "${2:-}" = quiet ] || echo "$1: $(entries "$1" | paste -sd:)"
}

# $1: a program to start from a scratch folder; every file the loader tries
# must be named by an absolute path.
watch_loader() {
  mkdir -p "$dir/cwd"
  (cd "$dir/cwd" && LD_DEBUG=libs "$1" --version >/dev/null 2>"$dir/loader") || {
    echo "$1 --version failed:"; tail -n 5 "$dir/loader"; failed=1; return
  }
  if grep 'trying file=' "$dir/loader" | grep -v 'trying file=/' >"$dir/relative"; then
    echo "$1: the loader looked in the working folder:"; head -n 5 "$dir/relative"; failed=1
  fi
}

for binary in "$program" "$@"; do check "$binary"; done
for file in "$(dirname "$program")"/*; do
  if [ -f "$file" ] && is_elf "$file"; then check "$file" quiet; fi
done
watch_loader "$program"

# The installed binaries, whose run paths name the install folders.
"$cmake" --install "$build" --prefix "$dir/prefix" >/dev/null
installed=0
for file in $(find "$dir/prefix" -type f); do
  if is_elf "$file"; then check "$file"; installed=$((installed + 1)); fi
done
# The program, orvex-regsvr, the two libraries and the module.
[ "$installed" -ge 5 ] || { echo "only $installed binaries installed"; failed=1; }
watch_loader "$(find "$dir/prefix" -type f -name "$(basename "$program")")"

[ "$failed" -eq 0 ] || { echo FAIL; exit 1; }
echo ok
