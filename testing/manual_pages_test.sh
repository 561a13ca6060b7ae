#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The manual pages as man shows them: both render without groff's warnings
# of unknown macros and escapes,
# and the Chinese one has no space after full-width punctuation or between
# two Chinese characters (Chinese text has no spaces between words).
# Usage: testing/manual_pages_test.sh DOCS-FOLDER
set -euo pipefail
docs="$1"
fail() { echo "FAIL: $*" >&2; exit 1; }
for page in "$docs/velquist.1" "$docs/velquist.zh_CN.1"; do
  warnings=$(preconv "$page" | groff -man -Tutf8 -wmac -wescape -z 2>&1) || fail "$page: groff failed"
  [ -z "$warnings" ] || fail "$page: $warnings"
done
text=$(preconv "$docs/velquist.zh_CN.1" | groff -man -Tutf8 -rLL=78n 2>/dev/null | sed 's/\x1b\[[0-9;]*m//g; s/.\x08//g')
spaced=$(grep -P '[，。：；！？、）」』”]\s+\S|[\x{4e00}-\x{9fff}] +[\x{4e00}-\x{9fff}]' <<<"$text" || true)
[ -z "$spaced" ] || fail "spaces in the Chinese page's text:
$spaced"
tr -d ' \n' <<<"$text" | grep -q '点击点击检测，在文件夹对话框中' || fail "the Chinese page's text is not where expected"
echo "manual pages: ok"
