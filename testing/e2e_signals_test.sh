#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end test of the termination signals: the built program runs in a
# real X server (Xvfb + openbox) on a folder whose run keeps scratch dex files
# around for a while; as soon as one appears it receives SIGTERM, SIGINT or
# SIGHUP. It must end by that signal (exit status 128 + N) and leave the
# folder holding exactly the user's files and the renamed archive. Last, the
# X server itself goes away in the middle of a run (a logout, a dropped
# remote session): the program ends, and leaves the folder the same way.
# Usage: e2e_signals_test.sh VELQUIST MAKE_LONG_RUN_FOLDER
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh"
velquist=$(realpath "$1")
make_folder=$(realpath "$2")

start_x

scratch_file() {  # the first scratch dex file in folder $1 (not the user's 123456.dex)
  ls "$1" | grep -E '^[1-9a-f]{6}\.dex$' | grep -vx 123456.dex | head -n1 | grep .
}

for signal in TERM INT HUP; do
  number=$(kill -l "$signal")
  scan="$tmp/scan-$signal"
  work="$tmp/work-$signal"
  mkdir -p "$scan" "$work"
  "$make_folder" "$scan"
  # A shell without job control starts background programs with SIGINT
  # ignored; the program is started as a terminal would start it.
  (cd "$work" && exec env --default-signal=INT,TERM,HUP "$velquist" >"$tmp/stdout" 2>"$tmp/stderr") &
  app=$!
  pids+=($app)
  wait_for 20 xdotool search --onlyvisible --name "^Velquist-by Marrowen$" || fail "$signal: no window"
  win=$(xdotool search --onlyvisible --name '^Velquist-by Marrowen$' | head -n1)
  wait_for 10 sh -c "xprop -id $win _NET_FRAME_EXTENTS | grep -q '='" || fail "$signal: not framed"
  sleep 0.3

  choose_folder_in "$win" "$scan" || fail "$signal: no run started"

  # As soon as a scratch file is there, the signal.
  deadline=$((SECONDS + 30))
  until scratch=$(scratch_file "$scan"); do
    [ $SECONDS -lt $deadline ] || fail "$signal: no scratch file appeared"
    sleep 0.01
  done
  kill -s "$signal" "$app"
  status=0
  wait "$app" || status=$?
  [ "$status" = $((128 + number)) ] || fail "$signal: exit status $status, not $((128 + number))"
  ! grep -q "^velquist" "$tmp/stderr" || fail "$signal: the run reported a failure"
  listing=$(ls -A "$scan" | tr '\n' ' ')
  [ "$listing" = "123456.dex long.zip mine.dex notes.txt " ] ||
    fail "$signal: after the signal (scratch file $scratch seen) the folder holds: $listing"
  [ "$(cat "$scan/mine.dex")" = "the user's own file" ] || fail "$signal: mine.dex changed"
  [ "$(cat "$scan/123456.dex")" = "the user's file with a scratch-like name" ] ||
    fail "$signal: 123456.dex changed"
  echo "SIG$signal during a run: ended by it, scratch file $scratch removed"
done
# The X server dies during a run: the toolkit ends the program from inside
# an append, and the scratch files still go.
scan="$tmp/scan-xdeath"
mkdir -p "$scan" "$tmp/work-xdeath"
"$make_folder" "$scan"
exec 4<> "$tmp/displayfd2"
Xvfb -displayfd 4 -screen 0 1280x800x24 -nolisten tcp >"$tmp/xvfb2.log" 2>&1 &
xvfb2=$!
pids+=($xvfb2)
wait_for 10 test -s "$tmp/displayfd2" || fail "the second Xvfb did not start"
display2=":$(head -n1 "$tmp/displayfd2")"
(cd "$tmp/work-xdeath" && DISPLAY=$display2 exec "$velquist" >"$tmp/stdout" 2>"$tmp/stderr") &
app=$!
pids+=($app)
wait_for 20 env DISPLAY=$display2 xdotool search --onlyvisible --name "^Velquist-by Marrowen$" ||
  fail "X server death: no window"
win=$(DISPLAY=$display2 xdotool search --onlyvisible --name '^Velquist-by Marrowen$' | head -n1)
sleep 0.5
(DISPLAY=$display2 choose_folder_in "$win" "$scan") || fail "X server death: no run started"
deadline=$((SECONDS + 30))
until scratch=$(scratch_file "$scan"); do
  [ $SECONDS -lt $deadline ] || fail "X server death: no scratch file appeared"
  sleep 0.01
done
kill -KILL "$xvfb2"
wait_for 60 sh -c "! kill -0 $app" || fail "X server death: the program did not end"
status=0
wait "$app" || status=$?
[ "$status" != 0 ] || fail "X server death: exit status 0"
listing=$(ls -A "$scan" | tr '\n' ' ')
[ "$listing" = "123456.dex long.zip mine.dex notes.txt " ] ||
  fail "X server death: after it (scratch file $scratch seen) the folder holds: $listing"
echo "X server gone during a run: the program ended ($status), scratch file $scratch removed"
echo "signals end-to-end test passed"
