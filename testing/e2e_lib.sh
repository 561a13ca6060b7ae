# SPDX-License-Identifier: MIT
# Shared by the end-to-end tests (sourced, not run): a temporary folder $tmp
# removed at exit with every process put on $pids, fail() and wait_for(),
# start_x, which starts Xvfb and openbox and exports DISPLAY, start_app,
# which starts the program and waits for its framed window, and
# choose_folder_in, which starts a run as a person would.
tmp=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  [ "${KEEP_TMP:-}" ] || rm -rf "$tmp"
}
trap cleanup EXIT
fail() {  # the program's standard error, if any, follows the reason
  echo "FAIL: $*" >&2
  [ -s "$tmp/stderr" ] && sed "s/^/velquist: /" "$tmp/stderr" >&2
  exit 1
}
wait_for() {  # wait_for SECONDS COMMAND...: until the command succeeds
  local deadline=$((SECONDS + $1))
  shift
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.05
  done
}
start_x() {  # start_x [WIDTHxHEIGHT]: an X server (default 1280x800) and a window manager
  exec 3<>"$tmp/displayfd"
  Xvfb -displayfd 3 -screen 0 "${1:-1280x800}x24" -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
  pids+=($!)
  wait_for 10 test -s "$tmp/displayfd" || fail "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$tmp/displayfd")"
  openbox >"$tmp/openbox.log" 2>&1 &
  pids+=($!)
  wait_for 10 xprop -root _NET_SUPPORTING_WM_CHECK || fail "openbox did not start"
  sleep 1  # openbox sets its check property before it manages new windows
}
# start_app DIR COMMAND...: runs COMMAND (the program, or env ... PROGRAM, or
# a launcher that ends in it) in the background from DIR, its output in
# $tmp/stdout and $tmp/stderr; sets $app to its process and $win to its
# window once the window manager has framed it.
start_app() {
  local dir="$1"
  shift
  (cd "$dir" && exec "$@" >"$tmp/stdout" 2>"$tmp/stderr") &
  app=$!
  pids+=($app)
  wait_for 20 xdotool search --onlyvisible --pid "$app" --name '^Velquist-by Marrowen$' ||
    fail "no window"
  win=$(xdotool search --onlyvisible --pid "$app" --name '^Velquist-by Marrowen$' | head -n1)
  wait_for 20 sh -c "xprop -id $win _NET_FRAME_EXTENTS | grep -q '='" || fail "the window was not framed"
  sleep 0.3
}
choose_folder_in() {  # choose_folder_in WIN FOLDER: 点击检测, FOLDER typed into the dialog
  xdotool mousemove --window "$1" $((43 + 75)) $((472 + 18)) click 1
  wait_for 10 sh -c "xdotool search --onlyvisible --name . | grep -vx '$1' | grep -q ." ||
    fail "no folder dialog"
  local dialog
  dialog=$(xdotool search --onlyvisible --name . | grep -vx "$1" | head -n1)
  xdotool windowactivate --sync "$dialog" 2>/dev/null || true
  sleep 0.5
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 5 "$2"
  xdotool key Return
}
