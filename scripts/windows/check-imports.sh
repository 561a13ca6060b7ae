#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails, naming them, when the Windows program EXE imports a DLL that is not
# part of Windows itself (the compiler's runtime, a Qt or library DLL).
# Usage: scripts/windows/check-imports.sh EXE
set -euo pipefail
source "$(dirname "$0")/common.sh"
exe="$1"
mapfile -t dlls < <("$windows_triplet-objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' |
  tr '[:upper:]' '[:lower:]' | sort -u)
[ ${#dlls[@]} -gt 0 ] || windows_fail "$exe: no imports found"
# The system DLLs a static Qt Widgets program uses (Qt 6.8 adds d3d12,
# part of Windows since Windows 10).
system='^(kernel32|user32|gdi32|gdiplus|shell32|shlwapi|ole32|oleaut32|advapi32|comdlg32|comctl32|imm32|winmm|ws2_32|version|uxtheme|dwmapi|setupapi|netapi32|userenv|wtsapi32|d2d1|d3d11|d3d12|d3d9|dxgi|dwrite|shcore|crypt32|bcrypt|ntdll|rpcrt4|secur32|authz|mpr|winspool\.drv|msvcrt|ucrtbase|api-ms-win-[a-z0-9-]+)\.dll$'
bad=()
for dll in "${dlls[@]}"; do
  [[ "$dll" =~ $system ]] || bad+=("$dll")
done
if [ ${#bad[@]} -gt 0 ]; then
  windows_fail "$exe imports DLLs that Windows does not have: ${bad[*]}"
fi
windows_say "$(basename "$exe") imports only Windows DLLs: ${dlls[*]}"
