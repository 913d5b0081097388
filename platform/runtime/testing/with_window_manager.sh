#!/bin/sh
# Runs a command on the X display $DISPLAY under a window manager (openbox), as a desktop runs
# programs: windows are framed, given the keyboard when shown and on a click, and the keyboard
# goes back to another window when one is hidden. The window manager has 10 s to come up, keeps
# its log and settings in a folder of its own, and ends with the command.
home=$(mktemp -d) || exit 1
XDG_CACHE_HOME="$home/cache" XDG_CONFIG_HOME="$home/config" openbox --sm-disable >/dev/null 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null; wait "$wm" 2>/dev/null; rm -rf "$home"' EXIT
trap 'exit 1' INT TERM
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
  tries=$((tries + 1))
  if [ "$tries" -gt 100 ] || ! kill -0 "$wm" 2>/dev/null; then
    echo "the window manager did not come up" >&2
    exit 1
  fi
  sleep 0.1
done
"$@"
