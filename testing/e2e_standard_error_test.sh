#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end test of the built program in a real X server (Xvfb + openbox)
# where its surroundings fail it:
#  - started with standard error closed (2>&-): it runs with /dev/null there,
#    and a run that stops still opens its box (the report does not go into
#    the display's connection);
#  - standard error a pipe that is full and never read: a run that stops
#    opens its box all the same, and the window goes on answering;
#  - a session bus that takes the connection and never answers: the program
#    shows its window or ends with its one-line report within the start-up
#    guard's 20 seconds.
# Usage: e2e_standard_error_test.sh VELQUIST
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh"
velquist=$(realpath "$1")
start_x
mkdir -p "$tmp/fail" "$tmp/work-closed" "$tmp/work-full" "$tmp/work-bus"
echo apk >"$tmp/fail/X.apk"
echo zip >"$tmp/fail/X.zip"

# A run that stops at the rename clash opens the box "检测已停止", which Return
# closes; the main window still answers afterwards.
stopped_run_box() {  # stopped_run_box WHAT
  choose_folder_in "$win" "$tmp/fail"
  wait_for 20 xdotool search --onlyvisible --name '^检测已停止$' || fail "$1: no box after a stopped run"
  local box
  box=$(xdotool search --onlyvisible --name '^检测已停止$' | head -n1)
  xdotool windowactivate --sync "$box" 2>/dev/null || true
  xdotool key --clearmodifiers Return
  wait_for 10 sh -c "! xdotool search --onlyvisible --name '^检测已停止$' | grep -q ." ||
    fail "$1: Return did not close the box"
  xdotool getwindowname "$win" >/dev/null || fail "$1: the window is gone"
  kill -0 "$app" || fail "$1: the program ended"
}

# Standard error closed.
start_app "$tmp/work-closed" sh -c 'exec "$0" 2>&-' "$velquist"
[ "$(readlink "/proc/$app/fd/2")" = /dev/null ] ||
  fail "closed stderr: descriptor 2 is $(readlink "/proc/$app/fd/2")"
stopped_run_box "closed stderr"
kill "$app"
wait "$app" 2>/dev/null || true
echo "closed standard error: /dev/null in its place, the box opened"

# Standard error a full pipe that nobody reads: a child keeps the read end.
start_app "$tmp/work-full" /usr/bin/python3 -c '
import fcntl, os, sys, time
r, w = os.pipe()
fcntl.fcntl(w, fcntl.F_SETFL, os.O_NONBLOCK)
try:
    while True:
        os.write(w, b"x" * 4096)
except BlockingIOError:
    pass
fcntl.fcntl(w, fcntl.F_SETFL, 0)
if os.fork() == 0:
    os.close(w)
    time.sleep(120)
    os._exit(0)
os.close(r)
os.dup2(w, 2)
os.execv(sys.argv[1], sys.argv[1:])
' "$velquist"
stopped_run_box "full stderr"
kill "$app"
wait "$app" 2>/dev/null || true
echo "full standard error: the box opened, the window answers"

# A session bus that never answers: a socket that takes connections and
# reads nothing.
/usr/bin/python3 -c '
import socket, sys, time
s = socket.socket(socket.AF_UNIX)
s.bind(sys.argv[1])
s.listen(16)
time.sleep(120)
' "$tmp/bus" &
pids+=($!)
wait_for 10 test -S "$tmp/bus" || fail "no bus socket"
(cd "$tmp/work-bus" && DBUS_SESSION_BUS_ADDRESS="unix:path=$tmp/bus" exec "$velquist" \
  >"$tmp/stdout" 2>"$tmp/stderr") &
app=$!
pids+=($app)
started=$SECONDS
until xdotool search --onlyvisible --pid "$app" --name '^Velquist-by Marrowen$' >/dev/null 2>&1 ||
  ! kill -0 "$app" 2>/dev/null; do
  [ $((SECONDS - started)) -lt 25 ] || fail "silent bus: neither a window nor an end after 25 s"
  sleep 0.2
done
if kill -0 "$app" 2>/dev/null; then
  echo "silent session bus: the window opened after $((SECONDS - started)) s"
else
  status=0
  wait "$app" || status=$?
  [ "$status" = 1 ] || fail "silent bus: exit status $status"
  [ "$(wc -l <"$tmp/stderr")" = 1 ] || fail "silent bus: not one line"
  grep -q '^velquist: cannot start: ' "$tmp/stderr" || fail "silent bus: $(cat "$tmp/stderr")"
  echo "silent session bus: ended after $((SECONDS - started)) s with: $(cat "$tmp/stderr")"
fi
echo "standard error end-to-end test passed"
