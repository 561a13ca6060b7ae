#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end test of the signals that end the program: the built program runs
# in a real X server (Xvfb + openbox) on a folder whose run keeps scratch dex
# files around for a while; as soon as one appears it receives a signal from
# a table of every kind whose default action ends a program (crash signals
# sent by kill among them). It must end by that signal, with a core dump
# where the signal dumps one and this machine writes cores, and leave the
# folder holding exactly the user's files and the renamed archive. Then a run
# fails while standard error is a pipe nobody reads: the program lives on and
# the scratch files go. Last, the X server itself goes away in the middle of
# a run (a logout, a dropped remote session): the program ends, and leaves
# the folder the same way.
# Usage: e2e_signals_test.sh VELQUIST MAKE_LONG_RUN_FOLDER
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh"
velquist=$(realpath "$1")
make_folder=$(realpath "$2")

# start_reporting STATUSFILE COMMAND...: starts COMMAND in the background as
# a terminal would start it (every signal at its default; with
# BROKEN_STDERR=1 standard error a pipe whose reader has gone); its pid goes
# to STATUSFILE.pid and, once it ends, its wait status to STATUSFILE as
# "signal N core 0|1" or "exit N".
start_reporting() {
  python3 -c '
import os, signal, sys
pid = os.fork()
if pid == 0:
    for s in range(1, signal.NSIG):
        try:
            signal.signal(s, signal.SIG_DFL)
        except (OSError, ValueError):
            pass
    if os.environ.get("BROKEN_STDERR") == "1":
        r, w = os.pipe()
        os.close(r)
        os.dup2(w, 2)
    os.execvp(sys.argv[2], sys.argv[2:])
with open(sys.argv[1] + ".pid", "w") as f:
    f.write(str(pid))
_, s = os.waitpid(pid, 0)
with open(sys.argv[1], "w") as f:
    if os.WIFSIGNALED(s):
        f.write("signal %d core %d" % (os.WTERMSIG(s), int(os.WCOREDUMP(s))))
    else:
        f.write("exit %d" % os.WEXITSTATUS(s))
' "$@" >/dev/null &
  wait_for 10 test -s "$1.pid" || fail "$2 did not start"
  cat "$1.pid"
}

start_x

scratch_file() {  # the first scratch dex file in folder $1 (not the user's 123456.dex)
  ls "$1" | grep -E '^[1-9a-f]{6}\.dex$' | grep -vx 123456.dex | head -n1 | grep .
}
wait_for_scratch() {  # wait_for_scratch WHAT FOLDER: sets $scratch once one is there
  local deadline=$((SECONDS + 30))
  until scratch=$(scratch_file "$2"); do
    [ $SECONDS -lt $deadline ] || fail "$1: no scratch file appeared"
    sleep 0.01
  done
}

# Does this machine write core files? A shell's own SIGQUIT tells. The
# sanitizer build turns core dumps off itself.
ulimit -c unlimited 2>/dev/null || true
probe=$(cd "$tmp" && start_reporting "$tmp/probe" sh -c 'kill -QUIT $$')
wait_for 10 test -s "$tmp/probe" || fail "the core probe did not end"
cores=0
grep -q "core 1" "$tmp/probe" && cores=1
if grep -qa AddressSanitizer "$velquist" || ldd "$velquist" | grep -q libasan; then
  cores=0
fi
rm -f "$tmp"/core*
echo "core dumps: $cores"

# Signal, and 1 where its default action dumps core.
table="TERM 0  INT 0  HUP 0  QUIT 1  USR1 0  USR2 0  ALRM 0  PIPE 0  XCPU 1  VTALRM 0
PROF 0  IO 0  STKFLT 0  PWR 0  SYS 1  TRAP 1  ABRT 1  SEGV 1  BUS 1  ILL 1  FPE 1
RTMIN 0  RTMIN+3 0  RTMAX 0"

open_window() {  # open_window WHAT: waits for the window, prints its id
  wait_for 20 xdotool search --onlyvisible --name "^Velquist-by Marrowen$" || fail "$1: no window"
  local win
  win=$(xdotool search --onlyvisible --name '^Velquist-by Marrowen$' | head -n1)
  wait_for 10 sh -c "xprop -id $win _NET_FRAME_EXTENTS | grep -q '='" || fail "$1: not framed"
  sleep 0.3
  echo "$win"
}

user_files_only() {  # user_files_only WHAT FOLDER: the folder as the user left it, the APK renamed
  local listing
  listing=$(ls -A "$2" | tr '\n' ' ')
  [ "$listing" = "123456.dex long.zip mine.dex notes.txt " ] ||
    fail "$1: after it (scratch file ${scratch:-none} seen) the folder holds: $listing"
  [ "$(cat "$2/mine.dex")" = "the user's own file" ] || fail "$1: mine.dex changed"
  [ "$(cat "$2/123456.dex")" = "the user's file with a scratch-like name" ] ||
    fail "$1: 123456.dex changed"
}

set -- $table
while [ $# -ge 2 ]; do
  signal=$1 dumps=$2
  shift 2
  number=$(kill -l "$signal")
  scan="$tmp/scan-$signal"
  work="$tmp/work-$signal"
  mkdir -p "$scan" "$work"
  "$make_folder" "$scan"
  app=$(cd "$work" && start_reporting "$tmp/status-$signal" "$velquist" 2>"$tmp/stderr")
  pids+=($app)
  win=$(open_window "SIG$signal")
  choose_folder_in "$win" "$scan" || fail "SIG$signal: no run started"

  # As soon as a scratch file is there, the signal.
  wait_for_scratch "SIG$signal" "$scan"
  kill -s "$signal" "$app"
  wait_for 60 test -s "$tmp/status-$signal" || fail "SIG$signal: the program did not end"
  expected="signal $number core $((dumps * cores))"
  [ "$(cat "$tmp/status-$signal")" = "$expected" ] ||
    fail "SIG$signal: ended with $(cat "$tmp/status-$signal"), not $expected"
  ! grep -q "^velquist" "$tmp/stderr" || fail "SIG$signal: the run reported a failure"
  user_files_only "SIG$signal" "$scan"
  rm -rf "$work"  # and its core file
  echo "SIG$signal during a run: ended by it ($expected), scratch file $scratch removed"
done

# A run that fails while standard error is a pipe whose reader has gone:
# the report can't be written, the program lives on, the scratch files go.
scan="$tmp/scan-pipe"
mkdir -p "$scan" "$tmp/work-pipe"
"$make_folder" "$scan" 4 16 damaged
app=$(cd "$tmp/work-pipe" && BROKEN_STDERR=1 start_reporting "$tmp/status-pipe" "$velquist")
pids+=($app)
win=$(open_window "closed stderr")
choose_folder_in "$win" "$scan" || fail "closed stderr: no run started"
wait_for_scratch "closed stderr" "$scan"
wait_for 30 sh -c "! ls '$scan' | grep -E '^[1-9a-f]{6}\.dex$' | grep -vxq 123456.dex" ||
  fail "closed stderr: the scratch files stayed"
sleep 1
[ ! -s "$tmp/status-pipe" ] || fail "closed stderr: the program ended: $(cat "$tmp/status-pipe")"
xdotool search --onlyvisible --name '^Velquist-by Marrowen$' >/dev/null || fail "closed stderr: no window"
user_files_only "closed stderr" "$scan"
kill -s TERM "$app"
wait_for 20 test -s "$tmp/status-pipe" || fail "closed stderr: SIGTERM did not end the program"
echo "failure report to a pipe nobody reads: the program lived on, scratch file $scratch removed"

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
wait_for_scratch "X server death" "$scan"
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
