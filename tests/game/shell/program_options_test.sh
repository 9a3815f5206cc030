#!/bin/sh
# The program's --help and --version end at once with 0; an unknown option
# prints the usage on standard error and ends with 2.
set -u
orvex=$1
fail() { echo "$*"; exit 1; }

out=$("$orvex" --help) || fail "--help failed"
echo "$out" | grep -q '^usage: orvex' || fail "--help shows no usage"
echo "$out" | grep -q '^How to play:' || fail "--help does not say how to play"
echo "$out" | grep -qi 'wave a hand' || fail "--help does not say how to press a box"
out=$("$orvex" --version) || fail "--version failed"
echo "$out" | grep -q '^Kragmoor' || fail "--version shows no version"
err=$("$orvex" --bogus 2>&1 >/dev/null)
code=$?
[ "$code" -eq 2 ] || fail "--bogus ended with $code"
echo "$err" | grep -q '^usage: orvex' || fail "--bogus shows no usage"
echo "options ok"
