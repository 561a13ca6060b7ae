// SPDX-License-Identifier: MIT
// The log pane's scroll range, from the heights of its last lines.
#include "app/log_scroll_range.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtMath>
#include <climits>
#include <deque>
#include <vector>

namespace {

// One block as the pane would lay it out: its height without the margin
// the last block gets, and the tops of its lines.
struct BlockLines {
  qreal height = 0;
  std::vector<qreal> tops;
};

// The measured blocks at the end of one document, remembered as the document
// object's child: blocks_ holds the blocks numbered from first_ on, measured
// in font_ with margin_. A change of the document drops the changed blocks
// and those after them.
class TrailingBlocks : public QObject {
 public:
  explicit TrailingBlocks(QTextDocument* document) : QObject(document), document_(document) {
    setObjectName(QStringLiteral("trailingBlocks"));
    connect(document, &QTextDocument::contentsChange, this,
            [this](int from, int, int) { forgetFrom(document_->findBlock(from).blockNumber()); });
  }

  // Measures the blocks after the remembered ones, up to the last one. All
  // are measured again in a new font or margin.
  void extendToEnd() {
    if (document_->defaultFont() != font_ || document_->documentMargin() != margin_) {
      blocks_.clear();
      font_ = document_->defaultFont();
      margin_ = document_->documentMargin();
      scratch_.setFont(font_);
    }
    const int last = document_->lastBlock().blockNumber();
    if (blocks_.empty() || first_ + int(blocks_.size()) > last + 1) {
      blocks_.clear();
      return;
    }
    for (QTextBlock block = document_->findBlockByNumber(first_ + int(blocks_.size()));
         block.isValid(); block = block.next()) {
      blocks_.push_back(measure(block));
    }
  }

  // The lines of `block`, numbered `number`: remembered, or measured now. The blocks are asked
  // for from the end up; one not next to the remembered ones starts anew.
  const BlockLines& lines(const QTextBlock& block, int number) {
    if (!blocks_.empty() && number >= first_ && number < first_ + int(blocks_.size())) {
      return blocks_[number - first_];
    }
    if (blocks_.empty() || number != first_ - 1) blocks_.clear();
    blocks_.push_front(measure(block));
    first_ = number;
    return blocks_.front();
  }

  // Keeps only the blocks from `number` on.
  void keepFrom(int number) {
    while (!blocks_.empty() && first_ < number) {
      blocks_.pop_front();
      ++first_;
    }
  }

 private:
  void forgetFrom(int number) {
    if (number < first_) number = first_;
    while (!blocks_.empty() && first_ + int(blocks_.size()) > number) blocks_.pop_back();
  }

  // The block laid out as the pane lays out its blocks: lines as wide as
  // they need (no wrapping), leading included, each line below the last.
  BlockLines measure(const QTextBlock& block) {
    scratch_.setText(block.text());
    scratch_.setTextOption(document_->defaultTextOption());
    const qreal margin = document_->documentMargin();
    BlockLines result;
    qreal y = 0;
    scratch_.beginLayout();
    for (QTextLine line = scratch_.createLine(); line.isValid(); line = scratch_.createLine()) {
      line.setLeadingIncluded(true);
      line.setLineWidth(qreal(INT_MAX) - 2 * margin);
      line.setPosition(QPointF(margin, y));
      result.tops.push_back(line.naturalTextRect().top());
      y += line.height();
      if (line.leading() < 0) y += qCeil(line.leading());
    }
    scratch_.endLayout();
    result.height = scratch_.boundingRect().bottom();
    // The document counts the block's lines as the pane's layout would.
    QTextBlock counted = block;
    counted.setLineCount(int(result.tops.size()));
    return result;
  }

  QTextDocument* document_;
  QTextLayout scratch_;
  std::deque<BlockLines> blocks_;
  int first_ = 0;
  QFont font_;
  qreal margin_ = -1;
};

TrailingBlocks* trailingBlocks(QTextDocument* document) {
  auto* known = document->findChild<TrailingBlocks*>(QStringLiteral("trailingBlocks"),
                                                     Qt::FindDirectChildrenOnly);
  return known ? known : new TrailingBlocks(document);
}

}  // namespace

void updateLogScrollRange(QPlainTextEdit* pane) {
  QTextDocument* document = pane->document();
  QScrollBar* bar = pane->verticalScrollBar();
  if (!pane->isVisible()) {
    const int lineSpacing = pane->fontMetrics().lineSpacing();
    bar->setRange(0, qMax(0, document->lineCount() - 1));
    bar->setPageStep(lineSpacing != 0 ? pane->viewport()->height() / lineSpacing : 0);
    return;
  }
  TrailingBlocks* trailing = trailingBlocks(document);
  trailing->extendToEnd();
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
    const BlockLines& lines = trailing->lines(block, number);
    y += lines.height + (block == last ? margin : 0);
    const int count = int(lines.tops.size());
    if (y > visible) {
      int line = 0;
      while (line < count && lines.tops[line] < y - visible) ++line;
      fromBottom += count - line;
      break;
    }
    fromBottom += count;
  }
  trailing->keepFrom(topmost + 1);
  const int maximum = qMax(0, document->lineCount() - fromBottom);
  bar->setRange(0, maximum);
  bar->setPageStep(fromBottom);
}
