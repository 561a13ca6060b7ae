#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks every source file of the tree (C and C++ files, CMake files, Python
# and shell scripts, and any other file that starts with "#!"):
#  - that it opens with the licence line "SPDX-License-Identifier: MIT": line
#    1 as "// SPDX-License-Identifier: MIT" in C and C++ files, as
#    "# SPDX-License-Identifier: MIT" in the others (line 2 after a "#!");
#  - that clang-format-19 --dry-run -Werror finds the C and C++ files formatted
#    as the tree's .clang-format says.
# Lists every offending file and fails if there is one.
set -euo pipefail
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard | sort -u)
else
  mapfile -t files < <(find . -path ./.git -prune -o -path './build*' -prune -o -type f -print |
    sed 's|^\./||' | sort)
fi
no_spdx=()
unformatted=()
for f in "${files[@]}"; do
  [ -f "$f" ] || continue
  case "$f" in
    *.cpp | *.cc | *.c | *.h | *.hpp)
      [ "$(head -n 1 "$f")" = "// SPDX-License-Identifier: MIT" ] || no_spdx+=("$f")
      clang-format-19 --dry-run -Werror "$f" >/dev/null 2>&1 || unformatted+=("$f")
      continue
      ;;
    */CMakeLists.txt | CMakeLists.txt | *.cmake | *.py | *.sh) ;;
    *) [ "$(head -c 2 "$f" | tr -d '\0')" = "#!" ] || continue ;;
  esac
  first=$(head -n 1 "$f")
  if [ "${first:0:2}" = "#!" ]; then
    line=$(sed -n 2p "$f")
  else
    line=$first
  fi
  [ "$line" = "# SPDX-License-Identifier: MIT" ] || no_spdx+=("$f")
done
status=0
if [ ${#no_spdx[@]} -gt 0 ]; then
  echo "scripts/check-sources.sh: ${#no_spdx[@]} source files lack the line \"SPDX-License-Identifier: MIT\" at the top (line 1, or line 2 after #!):"
  printf '  %s\n' "${no_spdx[@]}"
  status=1
fi
if [ ${#unformatted[@]} -gt 0 ]; then
  echo "scripts/check-sources.sh: ${#unformatted[@]} C++ files differ from clang-format-19 (fix with clang-format-19 -i FILE):"
  for f in "${unformatted[@]}"; do
    echo "  $f"
    clang-format-19 --dry-run "$f" 2>&1 | grep -E '^[^ ].*(warning|error):' | head -n 3 | sed 's/^/      /'
  done
  status=1
fi
[ $status -ne 0 ] || echo "Sources: ${#files[@]} files checked; licence lines and formatting are in order."
exit $status
