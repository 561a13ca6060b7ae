// SPDX-License-Identifier: MIT
#include "app/log_pane.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTest>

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

}  // namespace
