#!/bin/sh
# Runs a test program on the current display with a small window manager,
# as a desktop would have: maximising, restoring and frames work as users
# meet them. Arguments: the program and its arguments.
openbox --sm-disable >/dev/null 2>&1 &
manager=$!
status=0
"$@" || status=$?
kill "$manager" 2>/dev/null
wait "$manager" 2>/dev/null
exit "$status"
