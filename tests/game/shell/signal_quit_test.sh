#!/bin/sh
# SIGTERM with a window ends the run the way quitting does, also while a
# modal dialog (setup, About, an error box) runs a loop of its own: the run
# returns 0 with capture finalized, well inside the 3 s the program allows.
# Arguments: the helper program.
set -eu
helper=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
failures=0
for dialog in window setup about error; do
  status=0
  out=$(timeout 120 "$helper" "$dialog" 2>err.txt) || status=$?
  echo "$dialog: status $status: $out"
  [ "$status" -eq 0 ] || { echo "FAIL: $dialog: status $status: $(cat err.txt)"; failures=$((failures + 1)); }
  case $out in
    "exit 0 after "*" ms, 1 finalized") ;;
    *) echo "FAIL: $dialog: $out"; failures=$((failures + 1)) ;;
  esac
done
[ "$failures" -eq 0 ]
