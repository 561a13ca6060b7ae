// SPDX-License-Identifier: MIT
#include "app/run_indicator.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QPushButton>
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
    }
  });
  QObject::connect(EditText2->document(), &QTextDocument::contentsChange, [&] {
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
  return seen;
}

bool restored() {
  auto* button = root->findChild<QPushButton*>(QStringLiteral("Button1"));
  return button->isEnabled() && QApplication::overrideCursor() == nullptr;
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
