#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Packs a stripped velquist.exe for Windows: OUTDIR/velquist-VERSION-windows-x64.zip
# (velquist.exe, LICENSE.txt, README.txt, THIRD-PARTY-LICENSES.txt: the
# licences of Qt and of the libraries the program carries, from their
# Debian sources in the cache) and OUTDIR/velquist-VERSION-setup.exe, the
# installer of packaging/windows/velquist.nsi.
# Usage: scripts/windows/make-packages.sh EXE VERSION OUTDIR
set -euo pipefail
source "$(dirname "$0")/common.sh"
exe="$(realpath "$1")" version="$2" outdir="$(realpath "$3")"
files="$outdir/package-files"
rm -rf "$files"
mkdir -p "$files"
cp "$exe" "$files/velquist.exe"
# Windows' editors want CR LF.
sed 's/$/\r/' "$windows_tree/LICENSE" >"$files/LICENSE.txt"
sed 's/$/\r/' >"$files/README.txt" <<TXT
Velquist $version for Windows 10 and 11 (x86-64)

Velquist scans a folder of APK files and reports, per package, known ad
configuration files, DEX packers and ad components. velquist.exe needs no
installation and no other file: start it from any folder; it writes tb.ico
and beijing.png into its working folder. velquist-$version-setup.exe installs
it for the current user (no administrator rights) with a Start-menu entry.

Velquist 是一个检测 APK 广告与加固的小工具。velquist.exe 无需安装，直接运行即可。

Licence: MIT (LICENSE.txt). The program carries Qt $(basename "$(realpath "$windows_cache/qt")" |
  sed 's/^qt-qt6-base-\([^+-]*\).*/\1/') (LGPL-3.0), liblzma, libbz2,
libdeflate and ISA-L: their licences are in THIRD-PARTY-LICENSES.txt.
Qt is linked statically. Its licence, the LGPL-3.0, lets you use velquist
with a Qt of your own: the program's source and the scripts that build it
from Debian's packages (scripts/package-windows.sh; the Qt of the build is
scripts/windows/build-qt.sh) are public at the project's repository, so the
program can be relinked with another Qt from the source.

Windows may warn that it protected your PC ("Windows 已保护你的电脑"), as for
every unsigned program: choose "More info" (更多信息), then "Run anyway"
(仍要运行).
TXT
{
  for f in "$windows_cache/qt/licenses"/* "$windows_cache/libs/licenses"/*; do
    case "$(basename "$f")" in
      # Not licences of what the program carries: Qt's commercial terms,
      # the documentation's licence, and GoogleTest (tests only).
      LicenseRef-Qt-Commercial.txt | GFDL-* | googletest.*) continue ;;
    esac
    printf '=%.0s' {1..78}
    printf '\n%s\n' "$(basename "$f")"
    printf '=%.0s' {1..78}
    printf '\n\n'
    cat "$f"
    printf '\n'
  done
} | sed 's/$/\r/' >"$files/THIRD-PARTY-LICENSES.txt"

zip_file="$outdir/velquist-$version-windows-x64.zip"
rm -f "$zip_file"
(cd "$files" && zip -q -X -9 "$zip_file" velquist.exe LICENSE.txt README.txt THIRD-PARTY-LICENSES.txt)
setup="$outdir/velquist-$version-setup.exe"
makensis -V2 -DVERSION="$version" -DFILES="$files" -DOUTFILE="$setup" \
  "$windows_tree/packaging/windows/velquist.nsi" >"$outdir/makensis.log" 2>&1 ||
  { cat "$outdir/makensis.log" >&2; windows_fail "makensis failed"; }
windows_say "$zip_file ($(stat -c %s "$zip_file") bytes)"
windows_say "$setup ($(stat -c %s "$setup") bytes)"
