# SPDX-License-Identifier: MIT
# Shared by the tests of Windows programs under Wine (sourced, not run):
# wine_prefix makes a fresh Wine prefix in a temporary folder ($wine_tmp,
# removed at exit with the Wine server and every process put on
# $wine_pids), quietly, with Windows' dialog fonts mapped to a font with the
# Chinese texts; wine_start starts a program in the background. (Wine drops
# a Unix variable whose name starts with QT_ and gives the Windows program
# WINEQT_X as QT_X: export WINEQT_X=V to pass the toolkit QT_X=V.)
# Set WINE_CHINESE=1 before wine_prefix for a Chinese Windows (zh_CN).
wine_tmp=$(mktemp -d)
wine_pids=()
export WINEPREFIX="$wine_tmp/prefix" WINEARCH=win64 WINEDEBUG=-all
# No dialogs offering to install Mono and Gecko.
export WINEDLLOVERRIDES="mscoree,mshtml="
wine_cleanup() {  # also runs cleanup() of testing/e2e_lib.sh, when sourced before
  for pid in "${wine_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  [ -d "$WINEPREFIX" ] && wineserver -k >/dev/null 2>&1 || true
  [ "${KEEP_TMP:-}" ] || rm -rf "$wine_tmp"
  if declare -F cleanup >/dev/null; then cleanup; fi
}
trap wine_cleanup EXIT
wine_fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# wine_prefix: the Wine server, kept running (or the first wine call of a
# test that discovers tests would time out while it starts), then the
# prefix, then the font substitutes. Sets $wine_prefix_seconds.
wine_prefix() {
  local start=$SECONDS
  # Wine maps Windows names to Unix ones in the locale's encoding: a UTF-8
  # locale always, so that every name can be made (Chinese ones, those
  # outside the BMP), whatever the caller's environment holds.
  if [ "${WINE_CHINESE:-}" ]; then
    export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
  else
    export LANG=C.UTF-8 LC_ALL=C.UTF-8
  fi
  mkdir -p "$WINEPREFIX"
  wineserver -p >/dev/null 2>&1 || wine_fail "the Wine server did not start"
  wineboot -i >/dev/null 2>&1 || wine_fail "wineboot could not make the prefix"
  # Qt's dialog font is "MS Shell Dlg 2"; without a substitute Wine falls
  # back to a serif face without the Chinese characters.
  cat >"$wine_tmp/fonts.reg" <<'REG'
REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes]
"MS Shell Dlg"="Noto Sans CJK SC"
"MS Shell Dlg 2"="Noto Sans CJK SC"
REG
  wine regedit /S "$(winepath -w "$wine_tmp/fonts.reg")" >/dev/null 2>&1 ||
    wine_fail "regedit could not set the font substitutes"
  wine_prefix_seconds=$((SECONDS - start))
}
# wine_start EXE ARGS...: starts a program in the background, its output in
# $wine_tmp/stdout and $wine_tmp/stderr; sets $wine_app.
wine_start() {
  wine "$@" >"$wine_tmp/stdout" 2>"$wine_tmp/stderr" &
  wine_app=$!
  wine_pids+=("$wine_app")
}
