// SPDX-License-Identifier: MIT
#include "app/log_scroll_range.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "base/append_log.h"
#include "testing/window_fixture.h"

namespace {

struct Range {
  int maximum, pageStep, value;
  bool operator==(const Range&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Range& r) {
  return out << "max " << r.maximum << " page " << r.pageStep << " value " << r.value;
}

Range rangeOf(QPlainTextEdit* pane) {
  const QScrollBar* bar = pane->verticalScrollBar();
  EXPECT_EQ(bar->minimum(), 0);
  return {bar->maximum(), bar->pageStep(), bar->value()};
}

// The range the pane finds itself, laying out its last page of blocks.
Range ownRange(QPlainTextEdit* pane) {
  QAbstractTextDocumentLayout* layout = pane->document()->documentLayout();
  emit layout->documentSizeChanged(layout->documentSize());
  return rangeOf(pane);
}

// Pieces as wide apart in line height as the pane's fonts make them: Latin,
// Chinese and Korean (taller), empty lines, two lines in one piece, a line
// separator inside a line, emoji, a line far wider than the pane.
const std::vector<std::string>& pieces() {
  static const std::vector<std::string> all = {
      "=================================qyapp-1.2.3=================================\n",
      "Assets文件下未发现引流配置\n",
      "\n",
      "接下来开始检测dex文件\n(若无输出则表示可能不存在引流配置)\n",
      "한국어 줄\n",
      "two\xe2\x80\xa8parts in one line\n",
      "emoji \xf0\x9f\x98\x80 line\n",
      std::string(400, 'w') + "\n",
      "plain\n",
  };
  return all;
}

using LogScrollRangeTest = WindowTest;

// After every append, and after the user's edits between appends, the range
// equals the one the pane computes for itself.
TEST_F(LogScrollRangeTest, EqualsThePanesOwnAfterEveryAppend) {
  QScrollBar* sb = root->findChild<QScrollBar*>(QStringLiteral("sb"));
  for (int i = 0; i < 150; ++i) {
    AppendLog(pieces()[(i * 7) % pieces().size()]);
    const Range ours = rangeOf(EditText2);
    EXPECT_EQ(sb->maximum(), ours.maximum);
    EXPECT_EQ(ours, ownRange(EditText2)) << "after append " << i;
    if (i == 40) {
      // The user types at the very end: the next piece goes on that line.
      QTextCursor end(EditText2->document());
      end.movePosition(QTextCursor::End);
      EditText2->setTextCursor(end);
      EditText2->setFocus();
      QTest::keyClicks(EditText2, "typed ");
      EditText2->insertPlainText(QStringLiteral("文字"));  // as an input method commits it
    } else if (i == 60) {
      // The user removes three lines near the end.
      QTextCursor cut(EditText2->document()->lastBlock().previous().previous().previous());
      cut.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, 3);
      cut.removeSelectedText();
    } else if (i == 80) {
      // The user splits a line of the last page, and scrolls to the bottom.
      QTextCursor split(EditText2->document()->lastBlock().previous().previous());
      split.movePosition(QTextCursor::Right);
      split.insertText(QStringLiteral("\n한\n"));
      sb->setValue(sb->maximum());
    } else if (i == 100) {
      EditText2->clear();
    } else if (i == 115) {
      // Another font: every line has another height.
      QFont font = EditText2->font();
      font.setPointSize(font.pointSize() + 4);
      EditText2->setFont(font);
    } else if (i == 130) {
      // The user pastes taller lines over the last page's.
      QTextCursor paste(
          EditText2->document()->findBlockByNumber(EditText2->document()->blockCount() - 12));
      paste.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
      EditText2->setTextCursor(paste);
      EditText2->insertPlainText(QString::fromUtf8("한국어 줄\n").repeated(12));
    }
    if (i % 10 == 0) {
      const Range afterEdit = rangeOf(EditText2);
      EXPECT_EQ(afterEdit, ownRange(EditText2)) << "after edit " << i;
    }
  }
  EXPECT_GT(EditText2->verticalScrollBar()->maximum(), 10);
}

// Other fonts and viewport heights, and a pane not shown.
TEST(LogScrollRange, EqualsThePanesOwnForAnyFontAndHeight) {
  struct Case {
    int pointSize, height;
    bool shown;
  } cases[] = {{9, 200, true}, {7, 53, true}, {15, 333, true}, {11, 120, false}};
  for (const Case& c : cases) {
    LogPane pane;
    pane.setLineWrapMode(QPlainTextEdit::NoWrap);
    pane.setUndoRedoEnabled(false);
    QFont font = pane.font();
    font.setPointSize(c.pointSize);
    pane.setFont(font);
    pane.resize(300, c.height);
    if (c.shown) pane.show();
    QCoreApplication::processEvents();
    for (int i = 0; i < 80; ++i) {
      QTextCursor end(pane.document());
      end.beginEditBlock();
      end.movePosition(QTextCursor::End);
      end.insertText(QString::fromStdString(pieces()[(i * 5) % pieces().size()]));
      end.endEditBlock();
      pane.updateScrollRange();
      const Range ours = rangeOf(&pane);
      EXPECT_EQ(ours, ownRange(&pane))
          << "size " << c.pointSize << " height " << c.height << " append " << i;
    }
  }
}

}  // namespace

namespace {

// A text is measured once, in the font the document had then, until the
// measure forgets: then in the document's font of that time.
TEST(LineMeasure, MeasuresEachTextOnceUntilItForgets) {
  QTextDocument document;
  document.setPlainText(QString::fromUtf8("한국어 줄\nplain\n한국어 줄\ntwo\xe2\x80\xa8lines"));
  LineMeasure measure;
  const auto first = measure.measure(document.findBlockByNumber(0));
  EXPECT_EQ(measure.measure(document.findBlockByNumber(2)).get(), first.get());
  EXPECT_EQ(first->tops.size(), 1u);
  EXPECT_GT(first->height, 0);
  const auto two = measure.measure(document.findBlockByNumber(3));
  ASSERT_EQ(two->tops.size(), 2u);
  EXPECT_GT(two->tops[1], two->tops[0]);
  EXPECT_NE(measure.measure(document.findBlockByNumber(1)).get(), first.get());

  QFont font = document.defaultFont();
  font.setPointSize(font.pointSize() * 2);
  document.setDefaultFont(font);
  EXPECT_EQ(measure.measure(document.findBlockByNumber(0)).get(), first.get());
  measure.forget();
  const auto bigger = measure.measure(document.findBlockByNumber(0));
  EXPECT_NE(bigger.get(), first.get());
  EXPECT_GT(bigger->height, first->height * 1.5);
}

}  // namespace
