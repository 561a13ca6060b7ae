// SPDX-License-Identifier: MIT
#include "app/run_indicator.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include "app/main_window.h"
#include "testing/dex_writer.h"
#include "testing/window_fixture.h"
#include "testing/zip_writer.h"

namespace {

using RunIndicatorTest = WindowTest;

// What the window showed at each append of a run started by the button.
struct Seen {
  int appends = 0;
  int busyAppends = 0;  // Button1 disabled and the busy cursor on
  bool busyInDialog = false;
  bool box = false;  // the stopped-run box opened (and was closed with OK)
};

// Presses Button1 and answers the folder dialog with `folder`, or cancels it
// when `folder` is empty; `close` closes the window at the first append.
Seen pressButton1(const std::string& folder, bool close = false) {
  Seen seen;
  QPointer<QPushButton> button = root->findChild<QPushButton*>(QStringLiteral("Button1"));
  QTimer driver;
  driver.setInterval(0);
  QObject::connect(&driver, &QTimer::timeout, [&] {
    if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
      seen.busyInDialog = QApplication::overrideCursor() != nullptr || !button->isEnabled();
      if (folder.empty()) {
        dialog->reject();
      } else {
        dialog->setDirectory(QString::fromStdString(folder));
        QMetaObject::invokeMethod(dialog, "accept");
      }
    } else if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      seen.box = true;
      box->button(QMessageBox::Ok)->click();
    }
  });
  // Both handlers go with `driver`: the pane outlives this function's locals.
  QObject::connect(EditText2->document(), &QTextDocument::contentsChange, &driver, [&] {
    ++seen.appends;
    const QCursor* cursor = QApplication::overrideCursor();
    if (button && !button->isEnabled() && cursor && cursor->shape() == Qt::BusyCursor) {
      ++seen.busyAppends;
    }
    if (close) root->close();
  });
  driver.start();
  ::testing::internal::CaptureStderr();
  button->click();
  ::testing::internal::GetCapturedStderr();
  // A box opened by the run closes at the driver's next turn.
  EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 2000));
  return seen;
}

bool restored() {
  auto* button = root->findChild<QPushButton*>(QStringLiteral("Button1"));
  return button->isEnabled() && QApplication::overrideCursor() == nullptr;
}

// The window active with the keyboard on 点击检测, as after a click on it.
void focusButton1() {
  root->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(root));
  Button1->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), Button1.data());
}

// However the run ends, the keyboard is back on 点击检测 (disabling it
// during the run moved the focus on to 前往论坛).
TEST_F(RunIndicatorTest, TheFocusComesBackToTheDetectButton) {
  struct Case {
    const char* what;
    const char* archive;  // nullptr: the dialog is cancelled
    bool box;
  } cases[] = {
      {"completed", "one.zip", false},
      {"failed, box closed", "broken.zip", true},
      {"cancelled", nullptr, false},
  };
  const std::string good = buildZip({{"classes.dex", buildDex({"Lcom/qyapp;"}).bytes}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir folder;
    if (c.archive) writeBytes(folder.file(c.archive), c.box ? "not an archive" : good);
    focusButton1();
    const Seen seen = pressButton1(c.archive ? folder.path() : "");
    EXPECT_EQ(seen.box, c.box);
    EXPECT_EQ(seen.busyAppends, seen.appends);
    // The offscreen platform leaves no window active after a modal one
    // closes; a window system activates the window again.
    root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(root));
    EXPECT_EQ(QApplication::focusWidget(), Button1.data())
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                        : "no focus");
  }
}

// The indicator works on the button it is given, whatever its name.
TEST_F(RunIndicatorTest, WorksOnTheButtonItIsGiven) {
  QPushButton other(QStringLiteral("other"), root);
  {
    const RunIndicator busy(&other);
    EXPECT_FALSE(other.isEnabled());
    EXPECT_TRUE(Button1->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
  }
  EXPECT_TRUE(other.isEnabled());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  {
    const RunIndicator noButton(nullptr);
  }
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(RunIndicatorTest, BusyFromTheChosenFolderToTheEndOfTheRun) {
  writeBytes(scanDir.file("one.zip"), buildZip({{"classes.dex", buildDex({"Lcom/qyapp;"}).bytes}}));
  const Seen seen = pressButton1(scanDir.path());
  EXPECT_FALSE(seen.busyInDialog);
  EXPECT_EQ(seen.appends, 4);  // banner, verdict, the two header lines, the finding
  EXPECT_EQ(seen.busyAppends, seen.appends);
  EXPECT_TRUE(restored());
}

TEST_F(RunIndicatorTest, RestoredAfterAFailedRunAndACancelledDialog) {
  writeBytes(scanDir.file("broken.zip"), "not an archive");
  const Seen failed = pressButton1(scanDir.path());
  EXPECT_EQ(failed.appends, 1);  // the banner, then the failure
  EXPECT_EQ(failed.busyAppends, 1);
  EXPECT_TRUE(failed.box);
  EXPECT_TRUE(restored());
  const Seen cancelled = pressButton1("");
  EXPECT_FALSE(cancelled.busyInDialog);
  EXPECT_EQ(cancelled.appends, 0);
  EXPECT_TRUE(restored());
}

TEST_F(RunIndicatorTest, AWindowClosedMidRunTakesTheButtonWithIt) {
  writeBytes(scanDir.file("one.zip"), buildZip({{"classes.dex", buildDex({"Lcom/qyapp;"}).bytes}}));
  pressButton1(scanDir.path(), true);
  EXPECT_TRUE(root.isNull());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
