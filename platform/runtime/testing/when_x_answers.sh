#!/bin/sh
# Runs a command once the X display $DISPLAY answers; ends with 97 when it does not within 10 s.
tries=0
until xprop -root >/dev/null 2>&1; do
  tries=$((tries + 1))
  if [ "$tries" -gt 100 ]; then
    echo "X display $DISPLAY does not answer; another server is started" >&2
    exit 97
  fi
  sleep 0.1
done
exec "$@"
