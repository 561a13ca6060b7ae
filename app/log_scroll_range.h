// SPDX-License-Identifier: MIT
// The vertical scroll range of the log pane after an append, found without
// laying out the document's blocks. The pane itself would lay out the last
// page of blocks to find it, and a block once laid out keeps its layout (some
// 300 bytes) for as long as it exists: every appended line would end up with
// one.
#pragma once

#include <QPlainTextEdit>

// Sets the range and page step of `pane`'s own vertical scrollbar to what the
// pane computes for its document: the line count less the lines that fit in
// the viewport counted from the bottom, and those lines. The lines at the end
// are measured with a layout of their own, reused, and remembered while they
// stay within the last page; a change to the document makes the pane measure
// again from the changed block on.
void updateLogScrollRange(QPlainTextEdit* pane);
