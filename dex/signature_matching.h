// SPDX-License-Identifier: MIT
// The two matchers that turn one dex string into findings. Each decodes the
// string bytes as strict UTF-8 (a string that isn't yields nothing), finds
// the first row of its table whose substring occurs in it, and appends that
// row's finding. The appends are functions of their own, which the string
// table reader also calls with the rows of a string whose bytes it has read
// before (dex/suffix_matches.h). Each catches every failure inside it, a
// failing append included, so no failure of a matcher reaches the run.
#pragma once

#include <cstdint>
#include <span>

#include "dex/signature_tables.h"

// Appends "<protector>\n请先脱壳再使用本工具\n" for the first matching row of
// the protector table.
void CheckProtect(std::span<const uint8_t> bytes);

// Appends "<finding>\n" for the first matching row of the ad table.
void BytesToString(std::span<const uint8_t> bytes);

// What CheckProtect appends for `row`, a row of kProtectorSignatures, and
// what BytesToString appends for `row`, a row of kAdSignatures; nothing for
// nullptr. A failing append is caught: it just appends no line.
void appendProtectorFinding(const SignatureRow* row);
void appendAdFinding(const SignatureRow* row);

// The first row of `table` whose substring occurs in `bytes`, or nullptr
// when none does or `bytes` isn't strict UTF-8.
const SignatureRow* firstMatchingRow(std::span<const SignatureRow> table,
                                     std::span<const uint8_t> bytes);
