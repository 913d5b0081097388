#!/bin/sh
# Runs a command on the X display $DISPLAY under a window manager (openbox), as a desktop runs
# programs: windows are framed, given the keyboard when shown and on a click, and the keyboard
# goes back to another window when one is hidden. The window manager has 10 s to come up and ends
# with the command.
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
  tries=$((tries + 1))
  if [ "$tries" -gt 100 ] || ! kill -0 "$wm" 2>/dev/null; then
    echo "the window manager did not come up" >&2
    kill "$wm" 2>/dev/null
    exit 1
  fi
  sleep 0.1
done
"$@"
status=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
exit $status
