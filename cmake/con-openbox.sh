#!/usr/bin/env bash
# Runs a command on the current X display with a window manager (openbox) that places,
# decorates, stacks and activates its windows, as a desktop does; ends the window manager
# afterwards and gives the command's exit status.
set -u
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
# The window manager is up once it names its check window on the root window.
for _ in $(seq 1 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.05
done
"$@"
status=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
exit $status
