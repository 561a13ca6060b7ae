// SPDX-License-Identifier: MIT
// The vertical scroll range of the log pane after an append, found without
// laying out the document's blocks. The pane itself would lay out the last
// page of blocks to find it, and a block once laid out keeps its layout (some
// 300 bytes) for as long as it exists: every appended line would end up with
// one. The lines of a block are measured apart instead, each text once.
#pragma once

#include <QHash>
#include <QPlainTextEdit>
#include <QString>
#include <QTextBlock>
#include <QTextLayout>
#include <deque>
#include <memory>
#include <vector>

// One block as the pane would lay it out: its height without the margin
// the last block gets, and the tops of its lines.
struct BlockLines {
  qreal height = 0;
  std::vector<qreal> tops;
};

// The lines of blocks measured in a document's default font, remembered by
// text: the program appends a few fixed messages over and over, and the
// heights of a text's lines depend on nothing else while the font stays.
class LineMeasure {
 public:
  // The block laid out as the pane lays out its blocks: lines as wide as they
  // need (no wrapping), leading included, each line below the last.
  std::shared_ptr<const BlockLines> measure(const QTextBlock& block);
  // Forgets every text: the next measure starts in the document's font then.
  void forget();

 private:
  QTextLayout scratch_;
  bool fontSet_ = false;
  QHash<QString, std::shared_ptr<const BlockLines>> known_;
};

// The measured blocks at the end of one document: the blocks numbered from
// first_ on. The owner forgets the changed blocks and those after them at
// every change of the document, and all of them when the font changes.
class TrailingBlocks {
 public:
  // Keeps the blocks before `number` only.
  void forgetFrom(int number);
  // Forgets every block and every measured text.
  void forgetAll();

  // Measures the blocks after the remembered ones of `document`, up to its
  // last one, and gives each the line count the pane's layout would.
  void extendToEnd(QTextDocument* document);
  // The lines of `block`, numbered `number`: remembered, or measured now
  // (and its line count set). The blocks are asked for from the end up; one
  // not next to the remembered ones starts anew.
  const BlockLines& lines(const QTextBlock& block, int number);
  // Keeps only the blocks from `number` on.
  void keepFrom(int number);

 private:
  std::shared_ptr<const BlockLines> measureAndCount(const QTextBlock& block);

  LineMeasure measure_;
  std::deque<std::shared_ptr<const BlockLines>> blocks_;
  int first_ = 0;
};

// Sets the range and page step of `pane`'s own vertical scrollbar to what the
// pane computes for its document: the line count less the lines that fit in
// the viewport counted from the bottom, and those lines. The lines at the end
// come from `trailing`, which holds what was measured of this pane's
// document before.
void updateLogScrollRange(QPlainTextEdit* pane, TrailingBlocks& trailing);
