#!/bin/sh
# Runs a command on an X server of its own (xvfb-run), started on a display found free from a
# number of its own, and only once the server answers there. The server does not reset when a
# last client leaves (-noreset): under load the program's first connection sometimes came while it
# was resetting, was refused, and the program failed at once. A display that does not answer
# within 10 s is given up and another server started, up to 5 times; the command is not retried.
here=$(dirname "$0")
tries=0
while :; do
  tries=$((tries + 1))
  xvfb-run -a -n $((100 + ($$ + 131 * tries) % 800)) -s '-screen 0 1280x1024x24 -noreset' sh "$here/when_x_answers.sh" "$@"
  status=$?
  if [ "$status" -ne 97 ] || [ "$tries" -ge 5 ]; then exit "$status"; fi
done
