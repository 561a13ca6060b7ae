#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end test of the window's keyboard, scrollbar, screen-reader names,
# language and run state, with the built program in a real X server (Xvfb +
# openbox, on a private D-Bus session with the AT-SPI bus), operated with
# xdotool as a person would:
#  - AT-SPI names of the pane, sb, the banner, the buttons and the window,
#    which is a frame;
#  - Tab / Shift+Tab between the pane and the buttons; Space, Enter and
#    keypad Enter press them, and after every run (completed, stopped, or a
#    cancelled dialog) the focus is back on 点击检测, also for a screen
#    reader that listens for focus events (AT-SPI);
#  - a run that stops opens the warning box, an alert whose text names the
#    rename it stopped at, the reason in plain words and the one on standard
#    error;
#  - under LANG=zh_CN.UTF-8 the folder dialog's title is Chinese;
#  - during a run the busy cursor shows and 点击检测 is drawn disabled, and both
#    come back when the run ends;
#  - keys move the view, then a click on sb's down arrow moves it one line on
#    from there;
#  - closing the window during a run ends the program with status 0.
# Usage: e2e_window_test.sh VELQUIST
set -euo pipefail
# A session bus and a runtime folder of the test's own: the accessibility
# bus puts its socket there, where no other session can take it away.
if [ -z "${VELQUIST_E2E_SESSION:-}" ]; then
  command -v dbus-run-session >/dev/null || { echo "FAIL: dbus-run-session is missing" >&2; exit 1; }
  XDG_RUNTIME_DIR=$(mktemp -d)
  export XDG_RUNTIME_DIR
  status=0
  VELQUIST_E2E_SESSION=1 dbus-run-session -- bash "$0" "$@" || status=$?
  rm -rf "$XDG_RUNTIME_DIR"
  exit $status
fi
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"
velquist=$(realpath "$1")
helpers="/usr/bin/python3 $here/e2e_window_helpers.py"

start_x

mkdir -p "$tmp/bin" "$tmp/work"
cat >"$tmp/bin/xdg-open" <<STUB
#!/bin/sh
printf '%s\n' "\$*" >> "$tmp/opened"
STUB
chmod +x "$tmp/bin/xdg-open"
$helpers folder "$tmp/big" 0 20000
$helpers folder "$tmp/small" 100 0
rm "$tmp/small/big.apk"

start() {
  start_app "$tmp/work" env PATH="$tmp/bin:$PATH" LANG=zh_CN.UTF-8 LC_ALL= LANGUAGE= \
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$velquist"
  sleep 0.2
  xdotool windowactivate --sync "$win" 2>/dev/null || true
}
dialog_window() { xdotool search --onlyvisible --name . | grep -vx "$win" | head -n1; }
choose_folder() {  # the open folder dialog: type the folder, Return
  wait_for 10 sh -c "xdotool search --onlyvisible --name . | grep -vx '$win' | grep -q ." ||
    fail "no folder dialog"
  dialog=$(dialog_window)
  xdotool windowactivate --sync "$dialog" 2>/dev/null || true
  sleep 0.5
  dialog_title=$(xdotool getwindowname "$dialog")
  if [ "${atspi:-}" = 1 ]; then
    # The bus can be slow to show a new window's tree: atspi_now tries a few times.
    dialog_names=$(atspi_now) || fail "AT-SPI with the dialog open"
  fi
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 5 "$1"
  xdotool key Return
  wait_for 20 sh -c "! xdotool search --onlyvisible --name . | grep -qx '$dialog'" ||
    fail "the dialog stayed"
}
# The AT-SPI tree, a few tries while the bus catches up; fails on no answer.
# AT-SPI roles as atspi-names prints them: their AtspiRole numbers, the same
# in every release (the names are not: at-spi2-core 2.56 of Debian 13 calls
# a push button "button", 2.46 of Debian 12 "push button").
alert=2 frame=23 image=27 label=29 push_button=43 scroll_bar=48 text=61
atspi_now() {
  local names=""
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    names=$($helpers atspi-names 2>"$tmp/atspi.err") && break
    names=""
    sleep 0.5
  done
  [ -n "$names" ] || fail "AT-SPI: $(cat "$tmp/atspi.err")"
  printf '%s\n' "$names"
}
cursor_now() { $helpers cursor; }
button1_look() { import -window root -crop "151x37+$((cx + 43))+$((cy + 472))" "$1"; }

# Brings up the AT-SPI bus and registry before the program looks for them.
$helpers atspi-names >/dev/null 2>&1 || true
start
read -r cx cy < <(xwininfo -id "$win" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} END{print x, y}')

# Screen-reader names through AT-SPI.
set +e
for _ in 1 2 3 4 5 6 7 8 9 10; do
  names=$($helpers atspi-names 2>"$tmp/atspi.err")
  rc=$?
  [ $rc = 1 ] || break
  sleep 0.5
done
set -e
if [ $rc = 3 ]; then
  # CI installs the accessibility bus: there a skip would hide a fault.
  [ -z "${CI:-}" ] || fail "AT-SPI can't be read under CI: $(cat "$tmp/atspi.err")"
  echo "SKIP: AT-SPI names: $(cat "$tmp/atspi.err")"
else
  atspi=1
  [ $rc = 0 ] || fail "AT-SPI (status $rc): $(cat "$tmp/atspi.err")"
  # The window is a frame (not a filler), and the banner has a name.
  for want in "$frame"$'\tVelquist-by Marrowen' "$image"$'\tVelquist 横幅图片' "$text"$'\t日志:' \
    "$scroll_bar"$'\t日志滚动条' "$push_button"$'\t点击检测' "$push_button"$'\t前往论坛'; do
    grep -qxF "$want" <<<"$names" || { echo "$names" >&2; fail "AT-SPI: no '$want'"; }
  done
  # A screen reader's view of the focus: every focus event of the program.
  $helpers atspi-focus-log "$tmp/focus-events" >"$tmp/focus-log.out" 2>&1 &
  pids+=($!)
  wait_for 10 grep -q listening "$tmp/focus-log.out" || fail "AT-SPI: no focus listener"
fi

# The keyboard: into the pane, Tab twice to 前往论坛, Space presses it.
xdotool mousemove --window "$win" 200 300 click 1
sleep 0.2
xdotool key Tab Tab space
wait_for 10 test -s "$tmp/opened" || fail "Tab, Tab, Space did not press 前往论坛"
# Shift+Tab back to 点击检测, Space opens the folder dialog.
xdotool mousemove --window "$win" 250 330
sleep 0.3
idle_cursor=$(cursor_now)
xdotool key shift+Tab
sleep 0.3
button1_look "$tmp/button-idle.png"  # enabled, with the keyboard focus
xdotool key space
choose_folder "$tmp/big"
events_before=$(cat "$tmp/focus-events" 2>/dev/null | wc -l)
printf '%s' "$dialog_title" | grep -qP '[^\x00-\x7f]' || fail "the folder dialog's title is '$dialog_title'"
[ "$dialog_title" = "查找目录" ] || fail "the folder dialog's title is '$dialog_title'"
if [ "${atspi:-}" = 1 ]; then
  for want in "$push_button"$'\t取消' "$label"$'\t文件类型：'; do
    grep -qxF "$want" <<<"$dialog_names" || { echo "$dialog_names" >&2; fail "dialog: no '$want'"; }
  done
fi

# The run: busy cursor over the window, 点击检测 disabled; both back at its end.
wait_for 10 sh -c "[ \"\$($helpers cursor)\" != '$idle_cursor' ]" || fail "no busy cursor"
# The button is redrawn at the run's next append: look until it differs or
# the run is over.
looked_disabled=""
while [ "$($helpers cursor)" != "$idle_cursor" ]; do
  button1_look "$tmp/button-busy.png"
  if ! cmp -s <(convert "$tmp/button-idle.png" rgb:-) <(convert "$tmp/button-busy.png" rgb:-); then
    looked_disabled=1
    break
  fi
done
wait_for 60 sh -c "[ \"\$($helpers cursor)\" = '$idle_cursor' ]" || fail "the cursor stayed busy"
# The focus comes back through the window's activation, which a loaded
# machine may deliver a moment after the cursor changed.
button1_looks_idle() {
  button1_look "$tmp/button-after.png"
  cmp -s <(convert "$tmp/button-idle.png" rgb:-) <(convert "$tmp/button-after.png" rgb:-)
}
wait_for 10 button1_looks_idle || fail "点击检测 is not enabled and focused after the run as before it"
[ -n "$looked_disabled" ] || fail "点击检测 did not look disabled during the run"
[ -e "$tmp/big/big.zip" ] || fail "the run did not happen"
# Through AT-SPI as well, with a listener for focus events as a screen
# reader has one: the focus is on 点击检测, and the last focus event since
# the dialog closed said so.
if [ "${atspi:-}" = 1 ]; then
  button1_focused() { [ "$($helpers atspi-focused)" = "$push_button"$'\t点击检测' ]; }
  wait_for 5 button1_focused ||
    fail "AT-SPI: after the run the focus is on '$($helpers atspi-focused)'"
  events_after=$(tail -n +$((events_before + 1)) "$tmp/focus-events")
  [ "$(tail -n1 <<<"$events_after")" = "$push_button"$'\t点击检测' ] ||
    fail "AT-SPI: no focus event for 点击检测 at the run's end: '$events_after'"
fi

# A second run below it: a hundred archives of four lines each. The focus
# is back on 点击检测: Enter presses it.
xdotool key Return
choose_folder "$tmp/small"
xdotool mousemove --window "$win" 250 330
wait_for 60 sh -c "[ \"\$($helpers cursor)\" = '$idle_cursor' ]" || fail "the second run did not end"
sleep 0.3

xdotool mousemove --window "$win" 200 300 click 1
xdotool key --clearmodifiers ctrl+a ctrl+c
sleep 0.3
xclip -o -selection clipboard >"$tmp/log"
! grep -qP '\t' "$tmp/log" || fail "a tab character in the log"
[ "$(grep -c 'dex文件中发现本地弹窗配置' "$tmp/log")" = 20000 ] || fail "findings: $(grep -c 'dex文件中发现本地弹窗配置' "$tmp/log")"

# The four lines at the top of the view, and their line number in the log.
top_line() {
  xdotool mousemove --window "$win" 40 $((251 + 8)) click 1
  xdotool key --clearmodifiers Home shift+Down shift+Down shift+Down shift+End ctrl+c
  sleep 0.3
  xclip -o -selection clipboard >"$tmp/chunk"
  /usr/bin/python3 - "$tmp/log" "$tmp/chunk" <<'PY'
import sys
log = open(sys.argv[1], encoding="utf-8").read().split("\n")
chunk = open(sys.argv[2], encoding="utf-8").read().split("\n")
at = [i for i in range(len(log)) if log[i:i + len(chunk)] == chunk]
print(at[0] if len(at) == 1 else f"ambiguous:{len(at)}")
PY
}
# Keys move the view (the text cursor with it), then a click on the arrow.
xdotool mousemove --window "$win" 200 300 click 1
xdotool key --clearmodifiers ctrl+End Prior Prior Prior
sleep 0.3
after_keys=$(top_line)
[[ "$after_keys" =~ ^[0-9]+$ ]] || fail "top of the view after the keys: $after_keys"
xdotool mousemove --window "$win" $((562 + 9)) $((251 + 200 - 6)) click 1
sleep 0.3
after_click=$(top_line)
[ "$after_click" = $((after_keys + 1)) ] ||
  fail "the view's top went from line $after_keys to $after_click on a click of sb's arrow"

# A run that stops at a rename: the warning box over the window says where
# and why, with the reason of the standard-error line, and reads as an
# alert. Tab from the pane to 点击检测, keypad Enter presses it.
mkdir "$tmp/fail"
echo apk >"$tmp/fail/X.apk"
echo zip >"$tmp/fail/X.zip"
xdotool mousemove --window "$win" 200 300 click 1
xdotool key --clearmodifiers Tab KP_Enter
choose_folder "$tmp/fail"
wait_for 20 xdotool search --onlyvisible --name '^检测已停止$' || fail "no box after a stopped run"
reason=$(sed -n 's/^velquist: detection ended: //p' "$tmp/stderr")
# (The system's reason is in the user's language: "文件已存在".)
[[ "$reason" == "rename: $tmp/fail/X.apk -> $tmp/fail/X.zip: "?* ]] || fail "reported: $reason"
if [ "${atspi:-}" = 1 ]; then
  sleep 0.5
  box_names=$(atspi_now)
  for want in "$alert"$'\t检测已停止' \
    "$label"$'\t检测在把 \xe2\x81\xa8X.apk\xe2\x81\xa9 改名为 \xe2\x81\xa8X.zip\xe2\x81\xa9 时停止，没有检测任何压缩包。\\n本次检测没有改名任何文件。\\n\\n原因：文件名已被占用。\\n技术信息：\xe2\x81\xa8'"$reason"$'\xe2\x81\xa9'; do
    grep -qxF "$want" <<<"$box_names" || { echo "$box_names" >&2; fail "box: no '$want'"; }
  done
fi
box=$(xdotool search --onlyvisible --name '^检测已停止$' | head -n1)
xdotool windowactivate --sync "$box" 2>/dev/null || true
xdotool key --clearmodifiers Return
wait_for 10 sh -c "! xdotool search --onlyvisible --name '^检测已停止$' | grep -q ." ||
  fail "Return did not close the box"
# The focus is back on 点击检测 after the box, and after a cancelled dialog.
for after in "the stopped run" "a cancelled dialog"; do
  sleep 0.3
  xdotool key --clearmodifiers space
  wait_for 10 sh -c "xdotool search --onlyvisible --name . | grep -vx '$win' | grep -q ." ||
    fail "Space after $after opened no folder dialog"
  dialog=$(dialog_window)
  xdotool windowactivate --sync "$dialog" 2>/dev/null || true
  xdotool key --clearmodifiers Escape
  wait_for 10 sh -c "! xdotool search --onlyvisible --name . | grep -qx '$dialog'" ||
    fail "Escape left the dialog open"
done
[ "$(wc -l <"$tmp/opened")" = 1 ] || fail "the forum was opened again: $(cat "$tmp/opened")"

# Closing the window during a run ends the program with status 0.
sleep 0.3
xdotool key --clearmodifiers Return
choose_folder "$tmp/big"
xdotool mousemove --window "$win" 250 330
wait_for 10 sh -c "[ \"\$($helpers cursor)\" != '$idle_cursor' ]" || fail "no busy cursor"
xdotool windowactivate --sync "$win" 2>/dev/null || true
xdotool key --clearmodifiers alt+F4
wait_for 20 sh -c "! kill -0 $app" || fail "the program did not end"
wait "$app" || fail "exit status $?"
echo "window end-to-end test passed"
