#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end test of the desktop menu entry in a real X server (Xvfb +
# openbox): its Comment carries the rename warning in English and Chinese;
# started by its Exec line, the program runs in a private working folder of
# its own ($XDG_STATE_HOME/velquist, by default ~/.local/state/velquist, or
# $XDG_CACHE_HOME/velquist when that can't be made) and writes its images
# there, not into the folder it was started from; its WM_CLASS is the
# entry's StartupWMClass. Started directly, the program keeps the working
# directory it was started in.
# Usage: e2e_menu_entry_test.sh DESKTOP_ENTRY VELQUIST
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"
# Alt+F4 to the window, as a person closes it, again every two seconds until
# the program has ended (on a loaded machine the window manager may not have
# given the window the focus the first time).
close_window() {
  local deadline=$((SECONDS + 20))
  while kill -0 "$app" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || fail "the program did not end"
    xdotool windowactivate --sync "$win" 2>/dev/null || true
    xdotool key --clearmodifiers alt+F4
    wait_for 2 sh -c "! kill -0 $app" || true
  done
}
entry=$(realpath "$1")
velquist=$(realpath "$2")

key() { sed -n "s/^$1=//p" "$entry"; }
comment=$(key Comment)
comment_zh=$(key 'Comment\[zh_CN\]')
grep -q 'Warning: renames every \.apk in the folder to \.zip for good' <<<"$comment" ||
  fail "Comment: $comment"
grep -q '警告：会把文件夹中的每个 \.apk 永久改名为 \.zip' <<<"$comment_zh" ||
  fail "Comment[zh_CN]: $comment_zh"
exec_line=$(key Exec)
[ -x "$exec_line" ] || fail "Exec is not one program: $exec_line"
wm_class=$(key StartupWMClass)
[ -n "$wm_class" ] || fail "no StartupWMClass"

start_x

# ends_in_folder DIR: the running program's working directory is DIR, a
# private folder holding the two images; then the window is closed.
ends_in_folder() {
  [ "$(readlink "/proc/$app/cwd")" = "$1" ] || fail "working directory $(readlink "/proc/$app/cwd"), not $1"
  [ "$(stat -c %a "$1")" = 700 ] || fail "$1 has mode $(stat -c %a "$1")"
  cmp -s "$1/tb.ico" "$here/../app/resources/tb.ico" || fail "no tb.ico in $1"
  cmp -s "$1/beijing.png" "$here/../app/resources/beijing.png" || fail "no beijing.png in $1"
  xprop -id "$win" WM_CLASS | grep -qx "WM_CLASS(STRING) = \"[^\"]*\", \"$wm_class\"" ||
    fail "$(xprop -id "$win" WM_CLASS), StartupWMClass=$wm_class"
  close_window
  wait "$app" || fail "exit status $?"
}
home="$tmp/home"
mkdir -p "$home"
menu_env=(env -u XDG_STATE_HOME -u XDG_CACHE_HOME HOME="$home")

# The defaults: ~/.local/state/velquist, made with its parents.
start_app "$home" "${menu_env[@]}" "$exec_line"
ends_in_folder "$home/.local/state/velquist"
[ ! -e "$home/tb.ico" ] && [ ! -e "$home/beijing.png" ] || fail "images in the home folder"

# $XDG_STATE_HOME; a relative one counts as unset.
start_app "$home" "${menu_env[@]}" XDG_STATE_HOME="$tmp/state" "$exec_line"
ends_in_folder "$tmp/state/velquist"
rm -rf "$home/.local"
start_app "$home" "${menu_env[@]}" XDG_STATE_HOME=relative/state "$exec_line"
ends_in_folder "$home/.local/state/velquist"

# A state folder that can't be made: the cache folder.
touch "$tmp/not-a-folder"
start_app "$home" "${menu_env[@]}" XDG_STATE_HOME="$tmp/not-a-folder" \
  XDG_CACHE_HOME="$tmp/cache" "$exec_line"
ends_in_folder "$tmp/cache/velquist"

# From a terminal the program stays where it was started.
mkdir "$tmp/terminal"
start_app "$tmp/terminal" "${menu_env[@]}" "$velquist"
[ "$(readlink "/proc/$app/cwd")" = "$tmp/terminal" ] || fail "started directly, in $(readlink "/proc/$app/cwd")"
[ -s "$tmp/terminal/tb.ico" ] && [ -s "$tmp/terminal/beijing.png" ] || fail "no images where it was started"
close_window
wait "$app" || fail "exit status $?"
echo "menu entry end-to-end test passed"
