// SPDX-License-Identifier: MIT
#include "app/log_pane.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBackingStore>
#include <QCloseEvent>
#include <QImage>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTextBlock>
#include <functional>

#include "app/main_window.h"
#include "base/append_log.h"
#include "base/failure.h"
#include "testing/window_fixture.h"

namespace {

using LogPaneTest = WindowTest;

QScrollBar* sb() {
  return root->findChild<QScrollBar*>(QStringLiteral("sb"));
}

TEST_F(LogPaneTest, AppendsAtTheEndWithoutMovingTheView) {
  EXPECT_EQ(sb()->maximum(), 0);  // an empty pane has nothing to scroll
  EXPECT_EQ(EditText2->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_EQ(EditText2->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(EditText2->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  std::string expected;
  for (int i = 0; i < 60; ++i) {
    const std::string line = "line " + std::to_string(i) + "\n";
    AppendLog(line);
    expected += line;
  }
  EXPECT_EQ(logText(), expected);
  // The view stays at the top; the separate scrollbar shows there is more.
  EXPECT_EQ(EditText2->verticalScrollBar()->value(), 0);
  EXPECT_EQ(sb()->value(), 0);
  EXPECT_GT(sb()->maximum(), 0);
  EXPECT_EQ(sb()->maximum(), EditText2->verticalScrollBar()->maximum());
  EXPECT_GT(sb()->pageStep(), 1);
  EXPECT_EQ(EditText2->cursorForPosition(QPoint(2, 2)).blockNumber(), 0);
  // Two lines in one piece, and a line far wider than the pane stays one line.
  AppendLog("two\nlines\n");
  AppendLog(std::string(500, 'w') + "\n");
  EXPECT_EQ(logText(), expected + "two\nlines\n" + std::string(500, 'w') + "\n");
  EXPECT_EQ(EditText2->document()->blockCount(), 60 + 3 + 1);
}

TEST_F(LogPaneTest, ScrollbarAndViewAreLinkedBothWays) {
  for (int i = 0; i < 80; ++i) AppendLog("x\n");
  sb()->setValue(10);
  EXPECT_EQ(EditText2->verticalScrollBar()->value(), 10);
  EXPECT_EQ(EditText2->cursorForPosition(QPoint(2, 2)).blockNumber(), 10);
  EditText2->verticalScrollBar()->setValue(20);
  EXPECT_EQ(sb()->value(), 20);
  // A view scrolled down stays where it is too.
  AppendLog("more\n");
  EXPECT_EQ(sb()->value(), 20);
}

TEST_F(LogPaneTest, UserEditsStayAndAppendsGoToTheEnd) {
  AppendLog("first\n");
  AppendLog("second\n");
  // The user clicks into the middle of the first line and types.
  QTextCursor cursor = EditText2->textCursor();
  cursor.setPosition(2);
  EditText2->setTextCursor(cursor);
  EditText2->setFocus();
  QTest::keyClicks(EditText2, "TYPED");
  AppendLog("third\n");
  EXPECT_EQ(logText(), "fiTYPEDrst\nsecond\nthird\n");
  EXPECT_EQ(EditText2->textCursor().position(), 7);
}

TEST_F(LogPaneTest, AppendFailsOnceTheWindowIsClosed) {
  AppendLog("before\n");
  QMetaObject::invokeMethod(root, "close", Qt::QueuedConnection);
  // The close arrives inside this append, which itself has gone through.
  AppendLog("processes the close\n");
  EXPECT_TRUE(root.isNull());
  EXPECT_TRUE(EditText2.isNull());
  EXPECT_THROW(AppendLog("after\n"), Failure);
}

TEST_F(LogPaneTest, AWindowClosedBetweenAppendsGoesAtTheNextOne) {
  AppendLog("before\n");
  root->close();
  EXPECT_THROW(AppendLog("after\n"), Failure);
  EXPECT_TRUE(root.isNull());
}

// Hiding the window is not closing it; a window shown again after a close is
// open again.
TEST_F(LogPaneTest, OnlyAClosedWindowGoes) {
  root->hide();
  EXPECT_FALSE(EditText2->windowClosed());
  AppendLog("while hidden\n");
  ASSERT_FALSE(root.isNull());
  root->show();
  root->close();
  EXPECT_TRUE(EditText2->windowClosed());
  root->show();
  EXPECT_FALSE(EditText2->windowClosed());
  AppendLog("shown again\n");
  ASSERT_FALSE(root.isNull());
  EXPECT_EQ(logText(), "while hidden\nshown again\n");
}

// A window that refuses a close request stays open, and its pane with it.
TEST(LogPaneWindow, ARefusedCloseLeavesThePaneOpen) {
  class Window : public QWidget {
   public:
    bool refuse = true;

   protected:
    void closeEvent(QCloseEvent* event) override {
      if (refuse) event->ignore();
    }
  } window;
  auto* pane = new LogPane(&window);
  window.show();
  EXPECT_FALSE(window.close());
  EXPECT_FALSE(pane->windowClosed());
  EXPECT_TRUE(window.isVisible());
  window.refuse = false;
  EXPECT_TRUE(window.close());
  EXPECT_TRUE(pane->windowClosed());
}

}  // namespace

namespace {

using LogPaneViewTest = WindowTest;

// Paint events of one widget, and the region they covered.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int count = 0;
  QRegion region;
  void reset() {
    count = 0;
    region = QRegion();
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      ++count;
      region += static_cast<QPaintEvent*>(event)->region();
    }
    return false;
  }
};

// The pixels of sb's thumb and whether it sits at an end.
struct ThumbLook {
  QRect thumb;
  bool atMinimum, atMaximum;
  bool operator==(const ThumbLook&) const = default;
};

ThumbLook thumbLook(QScrollBar* bar) {
  QStyleOptionSlider option;
  option.initFrom(bar);
  option.subControls = QStyle::SC_All;
  option.orientation = bar->orientation();
  option.minimum = bar->minimum();
  option.maximum = bar->maximum();
  option.sliderPosition = bar->sliderPosition();
  option.sliderValue = bar->value();
  option.singleStep = bar->singleStep();
  option.pageStep = bar->pageStep();
  option.upsideDown = false;
  const QRect thumb =
      bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
  return {thumb, bar->value() == bar->minimum(), bar->value() == bar->maximum()};
}

void focusPane() {
  root->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(root));
  EditText2->setFocus();
  QCoreApplication::processEvents();
}

// Every way of moving the view moves sb with it, and a click on sb's arrow
// then goes on from where the view really is.
TEST_F(LogPaneViewTest, ScrollbarFollowsTheKeyboardAndSelections) {
  for (int i = 0; i < 200; ++i) AppendLog("line " + std::to_string(i) + "\n");
  focusPane();
  EditText2->setTextCursor(QTextCursor(EditText2->document()));  // at the top
  QScrollBar* inner = EditText2->verticalScrollBar();
  struct Step {
    const char* what;
    std::function<void()> act;
  } steps[] = {
      {"PageDown twice",
       [] {
         QTest::keyClick(EditText2, Qt::Key_PageDown);
         QTest::keyClick(EditText2, Qt::Key_PageDown);
       }},
      {"Down fifteen times",
       [] {
         for (int i = 0; i < 15; ++i) QTest::keyClick(EditText2, Qt::Key_Down);
       }},
      {"Ctrl+End", [] { QTest::keyClick(EditText2, Qt::Key_End, Qt::ControlModifier); }},
      {"Ctrl+Home", [] { QTest::keyClick(EditText2, Qt::Key_Home, Qt::ControlModifier); }},
      {"Shift+PageDown",
       [] {
         for (int i = 0; i < 4; ++i)
           QTest::keyClick(EditText2, Qt::Key_PageDown, Qt::ShiftModifier);
       }},
      {"Return at the bottom",
       [] {
         QTest::keyClick(EditText2, Qt::Key_End, Qt::ControlModifier);
         QTest::keyClick(EditText2, Qt::Key_Return);
         QTest::keyClick(EditText2, Qt::Key_Return);
       }},
      {"Up",
       [] {
         for (int i = 0; i < 40; ++i) QTest::keyClick(EditText2, Qt::Key_Up);
       }},
  };
  int last = inner->value();
  for (const Step& step : steps) {
    step.act();
    QCoreApplication::processEvents();
    EXPECT_NE(inner->value(), last) << step.what << " did not move the view";
    last = inner->value();
    EXPECT_EQ(sb()->value(), inner->value()) << step.what;
    EXPECT_EQ(sb()->maximum(), inner->maximum()) << step.what;
    EXPECT_EQ(sb()->pageStep(), inner->pageStep()) << step.what;
  }
  // A click on the down arrow: one step on from where the keys left the view.
  const int before = inner->value();
  const int top = EditText2->cursorForPosition(QPoint(2, 2)).blockNumber();
  QTest::mouseClick(sb(), Qt::LeftButton, {}, QPoint(sb()->width() / 2, sb()->height() - 4));
  EXPECT_EQ(inner->value(), before + 1);
  EXPECT_EQ(sb()->value(), before + 1);
  EXPECT_EQ(EditText2->cursorForPosition(QPoint(2, 2)).blockNumber(), top + 1);
}

TEST_F(LogPaneViewTest, AppendsAreNotUndoneAndKeepNoHistory) {
  for (int i = 0; i < 9; ++i) AppendLog("finding " + std::to_string(i) + "\n");
  const std::string nine = logText();
  EXPECT_EQ(EditText2->document()->availableUndoSteps(), 0);
  focusPane();
  for (int i = 0; i < 3; ++i) QTest::keyClick(EditText2, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(logText(), nine);
  // The user's own typing is not undone either: the pane keeps no history.
  QTest::keyClicks(EditText2, "typed");
  QTest::keyClick(EditText2, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(logText(), nine + "typed");
  AppendLog("more\n");
  EXPECT_EQ(EditText2->document()->availableUndoSteps(), 0);
  EXPECT_FALSE(EditText2->document()->isUndoAvailable());
}

// A line below the view repaints none of the visible text; sb repaints only
// when its thumb changes; a line in view is drawn at its append.
TEST_F(LogPaneViewTest, AppendsRepaintOnlyWhatChangesOnScreen) {
  PaintCounter viewport(EditText2->viewport());
  PaintCounter bar(sb());
  QCoreApplication::processEvents();
  const int lineHeight = EditText2->fontMetrics().lineSpacing();

  // In view: the new line's rectangle is painted within its own append.
  viewport.reset();
  AppendLog("first\n");
  EXPECT_GE(viewport.count, 1);
  const QRect firstLine = EditText2->cursorRect(QTextCursor(EditText2->document()->firstBlock()));
  EXPECT_TRUE(viewport.region.contains(firstLine.center()));
  viewport.reset();
  AppendLog("second\n");
  EXPECT_GE(viewport.count, 1);
  EXPECT_FALSE(viewport.region.contains(firstLine.center()))
      << "the line above the new one was repainted";
  const QRect secondLine =
      EditText2->cursorRect(QTextCursor(EditText2->document()->findBlockByNumber(1)));
  EXPECT_TRUE(viewport.region.contains(secondLine.center()));

  // Fill the view, then go on below it.
  while (
      EditText2->cursorForPosition(QPoint(2, EditText2->viewport()->height() - 1)).blockNumber() ==
      EditText2->document()->blockCount() - 1) {
    AppendLog("dex文件中发现本地弹窗配置\n");
  }
  AppendLog("one more below\n");
  viewport.reset();
  bar.reset();
  int lookChanges = 0;
  ThumbLook shown = thumbLook(sb());
  for (int i = 0; i < 300; ++i) {
    AppendLog(i % 2 ? "dex文件中发现微云广告配置\n" : "加固状态:360加固\n请先脱壳再使用本工具\n");
    const ThumbLook now = thumbLook(sb());
    if (now != shown) ++lookChanges;
    shown = now;
  }
  EXPECT_EQ(viewport.count, 0) << "visible text repainted: " << viewport.region.boundingRect().y();
  EXPECT_GT(lookChanges, 0);  // the thumb shrinks as the lines grow
  EXPECT_LT(lookChanges, 100);
  EXPECT_EQ(bar.count, lookChanges);
  EXPECT_EQ(sb()->maximum(), EditText2->verticalScrollBar()->maximum());

  // Scrolled down so that the end shows: the next line is drawn there.
  sb()->setValue(sb()->maximum());
  QCoreApplication::processEvents();
  viewport.reset();
  AppendLog("seen\n");
  EXPECT_GE(viewport.count, 1);
  QTextCursor end(EditText2->document());
  end.movePosition(QTextCursor::End);
  end.movePosition(QTextCursor::PreviousBlock);
  EXPECT_TRUE(viewport.region.contains(EditText2->cursorRect(end).center()));
  EXPECT_GT(lineHeight, 0);
}

// The user removes the lines below the view: the end shows again, and the
// next line is drawn there.
TEST_F(LogPaneViewTest, AnEndBroughtIntoViewByAnEditIsDrawn) {
  for (int i = 0; i < 100; ++i) AppendLog("dex文件中发现本地弹窗配置\n");
  PaintCounter viewport(EditText2->viewport());
  AppendLog("below\n");
  EXPECT_EQ(viewport.count, 0);
  QTextCursor cut(EditText2->document()->findBlockByNumber(3));
  cut.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  cut.removeSelectedText();
  QCoreApplication::processEvents();
  viewport.reset();
  AppendLog("seen\n");
  EXPECT_GE(viewport.count, 1);
  const QRect seen =
      EditText2->cursorRect(QTextCursor(EditText2->document()->findBlockByNumber(3)));
  EXPECT_LT(seen.bottom(), EditText2->viewport()->height());
  EXPECT_TRUE(viewport.region.contains(seen.center()));
}

// What the window shows after appends drawn one by one is what a pane of the
// same text draws at once.
TEST_F(LogPaneViewTest, LinesDrawnOneByOneLookAsDrawnAtOnce) {
  EditText2->setCursorWidth(0);  // the text cursor blinks
  std::string text;
  const char* lines[] = {"=================================qyapp-1.2.3============\n",
                         "Assets文件下未发现引流配置\n",
                         "接下来开始检测dex文件\n(若无输出则表示可能不存在引流配置)\n",
                         "加固状态:360加固\n请先脱壳再使用本工具\n",
                         "dex文件中发现本地弹窗配置\n",
                         "dex文件中发现本地弹窗配置\n"};
  for (const char* line : lines) {
    AppendLog(line);
    text += line;
    // The user's cursor stays at the top: it moves with none of the lines.
    EditText2->setTextCursor(QTextCursor(EditText2->document()));
  }
  auto* shown = dynamic_cast<QImage*>(root->backingStore()->paintDevice());
  ASSERT_NE(shown, nullptr);
  const QRect area(EditText2->viewport()->mapTo(root, QPoint(0, 0)), EditText2->viewport()->size());
  const QImage drawn = shown->copy(area).convertToFormat(QImage::Format_RGB32);

  auto* reference = new QPlainTextEdit(root);
  reference->setGeometry(EditText2->geometry());
  reference->setLineWrapMode(QPlainTextEdit::NoWrap);
  reference->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  reference->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  reference->setCursorWidth(0);
  reference->setPlainText(QString::fromStdString(text));
  reference->show();
  QCoreApplication::processEvents();
  const QImage whole =
      reference->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(whole.size(), drawn.size());
  EXPECT_TRUE(whole == drawn);
  // Some text was drawn at all: the pane is not one colour.
  int inked = 0;
  for (int y = 0; y < drawn.height(); ++y) {
    for (int x = 0; x < drawn.width(); ++x) inked += drawn.pixel(x, y) != drawn.pixel(0, 0);
  }
  EXPECT_GT(inked, 1000);
  delete reference;
}

}  // namespace

namespace {

using LogPaneMemoryTest = WindowTest;

// A block once laid out keeps its layout, some 300 bytes, for good: lines
// appended below the view are never laid out, whatever their number.
TEST_F(LogPaneMemoryTest, LinesBelowTheViewAreNotLaidOut) {
  for (int i = 0; i < 600; ++i)
    AppendLog(i % 2 ? "dex文件中发现本地弹窗配置\n" : "line\nand more\n");
  QTextDocument* document = EditText2->document();
  const int lastInView =
      EditText2->cursorForPosition(QPoint(2, EditText2->viewport()->height() - 1)).blockNumber();
  ASSERT_LT(lastInView, 40);
  int laidOut = 0;
  // From below the line partly in view. The layout asked for here is a new,
  // empty one for a block never laid out.
  for (QTextBlock block = document->findBlockByNumber(lastInView + 2); block.isValid();
       block = block.next()) {
    if (block.layout()->lineCount() != 0) ++laidOut;
  }
  EXPECT_EQ(laidOut, 0) << "of " << document->blockCount() - lastInView - 1 << " blocks";
  // The lines are all there, and those in view are drawn.
  EXPECT_EQ(document->blockCount(), 300 * 2 + 300 + 1);
  EXPECT_GT(document->firstBlock().layout()->lineCount(), 0);
}

}  // namespace
