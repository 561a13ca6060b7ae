// SPDX-License-Identifier: MIT
// The log pane's scroll range, from the heights of its last lines, each text
// measured once in the pane's font.
#include "app/log_scroll_range.h"

#include <QScrollBar>
#include <QTextDocument>
#include <QtMath>
#include <climits>

namespace {

// Texts remembered at most; past that they are all measured anew. Runs
// append about twenty different texts and a banner per archive.
constexpr qsizetype kKnownTexts = 256;

}  // namespace

// The cache key is the text alone although the heights depend on the font too, so a font change
// must be followed by forget(); the next call then takes the new font.
std::shared_ptr<const BlockLines> LineMeasure::measure(const QTextBlock& block) {
  const QString text = block.text();
  if (const auto known = known_.constFind(text); known != known_.cend()) return *known;
  const QTextDocument* document = block.document();
  if (!fontSet_) {
    scratch_.setFont(document->defaultFont());
    fontSet_ = true;
  }
  scratch_.setText(text);
  scratch_.setTextOption(document->defaultTextOption());
  // The margin moves the lines sideways only: the heights don't depend on it.
  const qreal margin = document->documentMargin();
  auto result = std::make_shared<BlockLines>();
  qreal y = 0;
  scratch_.beginLayout();
  for (QTextLine line = scratch_.createLine(); line.isValid(); line = scratch_.createLine()) {
    line.setLeadingIncluded(true);
    line.setLineWidth(qreal(INT_MAX) - 2 * margin);
    line.setPosition(QPointF(margin, y));
    result->tops.push_back(line.naturalTextRect().top());
    y += line.height();
    // A negative leading draws the next line closer: -1.5 moves it up by 1.
    if (line.leading() < 0) y += qCeil(line.leading());
  }
  scratch_.endLayout();
  result->height = scratch_.boundingRect().bottom();
  // Results already handed out outlive this, as their holders share ownership.
  if (known_.size() >= kKnownTexts) known_.clear();
  known_.insert(text, result);
  return result;
}

void LineMeasure::forget() {
  known_.clear();
  fontSet_ = false;
}

// Keeps the held blocks numbered under `number`: of 10 to 14, 12 leaves 10 and 11.
void TrailingBlocks::forgetFrom(int number) {
  if (number < first_) number = first_;
  while (!blocks_.empty() && first_ + int(blocks_.size()) > number) blocks_.pop_back();
}

void TrailingBlocks::forgetAll() {
  blocks_.clear();
  measure_.forget();
}

std::shared_ptr<const BlockLines> TrailingBlocks::measureAndCount(const QTextBlock& block) {
  std::shared_ptr<const BlockLines> lines = measure_.measure(block);
  // The document counts the block's lines as the pane's layout would.
  QTextBlock counted = block;
  // These counts go into document->lineCount(), which updateLogScrollRange reads only after
  // measuring.
  counted.setLineCount(int(lines->tops.size()));
  return lines;
}

// Measures only what follows the held blocks, including a last block that was appended to and so
// dropped by forgetFrom. With none held, or numbers past the document's end, it holds nothing and
// lines() starts again from the bottom.
void TrailingBlocks::extendToEnd(QTextDocument* document) {
  const int last = document->lastBlock().blockNumber();
  if (blocks_.empty() || first_ + int(blocks_.size()) > last + 1) {
    blocks_.clear();
    return;
  }
  for (QTextBlock block = document->findBlockByNumber(first_ + int(blocks_.size()));
       block.isValid(); block = block.next()) {
    blocks_.push_back(measureAndCount(block));
  }
}

const BlockLines& TrailingBlocks::lines(const QTextBlock& block, int number) {
  if (!blocks_.empty() && number >= first_ && number < first_ + int(blocks_.size())) {
    return *blocks_[number - first_];
  }
  // Held numbers have no gaps, so only the block right above the first can join them; any other,
  // such as one beyond a hidden block, starts the run anew.
  if (blocks_.empty() || number != first_ - 1) blocks_.clear();
  blocks_.push_front(measureAndCount(block));
  first_ = number;
  return *blocks_.front();
}

void TrailingBlocks::keepFrom(int number) {
  while (!blocks_.empty() && first_ < number) {
    blocks_.pop_front();
    ++first_;
  }
}

void updateLogScrollRange(QPlainTextEdit* pane, TrailingBlocks& trailing) {
  QTextDocument* document = pane->document();
  QScrollBar* bar = pane->verticalScrollBar();
  // A hidden pane measures no text: its page step is an estimate, 5 for a viewport of 100 and a
  // line spacing of 20.
  if (!pane->isVisible()) {
    const int lineSpacing = pane->fontMetrics().lineSpacing();
    bar->setRange(0, qMax(0, document->lineCount() - 1));
    bar->setPageStep(lineSpacing != 0 ? pane->viewport()->height() / lineSpacing : 0);
    return;
  }
  trailing.extendToEnd(document);
  const qreal margin = document->documentMargin();
  const qreal visible = pane->viewport()->rect().height() - margin - 1;
  // From the last block up, the lines that fit wholly in the viewport.
  qreal y = 0;
  int fromBottom = 0;
  const QTextBlock last = document->lastBlock();
  int topmost = last.blockNumber();
  for (QTextBlock block = last; block.isValid(); block = block.previous()) {
    const int number = topmost--;
    if (!block.isVisible()) continue;
    const BlockLines& lines = trailing.lines(block, number);
    y += lines.height + (block == last ? margin : 0);
    const int count = int(lines.tops.size());
    // This block fits only in part, and its lines starting above the cut don't count. With
    // `visible` 95, margin 4 and one-line blocks of 20, the fifth block brings y to 104; its top 0
    // is under 9, so four lines fit. Of 10 lines the maximum is then 6.
    if (y > visible) {
      int line = 0;
      while (line < count && lines.tops[line] < y - visible) ++line;
      fromBottom += count - line;
      break;
    }
    fromBottom += count;
  }
  // The block the loop stopped at stays held for the next update; those above it go, so the held
  // run doesn't grow with the log.
  trailing.keepFrom(topmost + 1);
  const int maximum = qMax(0, document->lineCount() - fromBottom);
  bar->setRange(0, maximum);
  bar->setPageStep(fromBottom);
}
