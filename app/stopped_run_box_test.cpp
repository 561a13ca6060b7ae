// SPDX-License-Identifier: MIT
#include "app/stopped_run_box.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "app/main_window.h"
#include "scan/banner_line.h"
#include "scan/detection_run.h"
#include "testing/dex_writer.h"
#include "testing/expected_lines.h"
#include "testing/window_fixture.h"
#include "testing/zip_writer.h"

namespace {

using StoppedRunBoxTest = WindowTest;

const std::string kReport = "velquist: detection ended: ";

QMessageBox* openBox() {
  return root ? root->findChild<QMessageBox*>() : nullptr;
}

// The reason on the run's standard-error line (the offscreen platform adds
// lines of its own).
std::string reasonOf(const std::string& err) {
  const size_t at = err.find(kReport);
  if (at == std::string::npos) {
    ADD_FAILURE() << "no report in: " << err;
    return "<none>";
  }
  const size_t from = at + kReport.size();
  return err.substr(from, err.find('\n', from) - from);
}

// A failed run leaves the pane as it was at the failure and opens one box
// over the window: where the run stopped, and the reason of the
// standard-error line.
TEST_F(StoppedRunBoxTest, SaysWhereTheRunStoppedAndWhy) {
  std::string truncatedDex = buildDex({"La;"}).bytes;
  truncatedDex.resize(60);  // ends inside its header
  struct Case {
    const char* what;
    std::function<void(const TempDir&)> make;
    std::string log;
    std::string where;  // the first line of the box
  } cases[] = {
      {"an apk beside its zip",
       [](const TempDir& d) {
         writeBytes(d.file("X.apk"), "apk");
         writeBytes(d.file("X.zip"), "zip");
       },
       "", "检测在改名 X.apk -> X.zip 时停止，没有检测任何压缩包。"},
      {"a dex that ends early",
       [&](const TempDir& d) {
         writeBytes(d.file("shop.apk"), buildZip({{"classes.dex", truncatedDex}}));
       },
       bannerLine("shop") + kCleanArchiveLines, "检测在 shop.zip 处停止，其后的压缩包都没有检测。"},
      {"a folder named like an archive",
       [](const TempDir& d) { std::filesystem::create_directory(d.file("目录.zip")); },
       bannerLine("目录"), "检测在 目录.zip 处停止，其后的压缩包都没有检测。"},
      {"a folder that is not there", [](const TempDir& d) { std::filesystem::remove(d.path()); },
       "", "检测在读取文件夹时停止，没有检测任何压缩包。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir folder;
    c.make(folder);
    EditText2->clear();
    const std::string err = runDetectionOn(folder.path());
    EXPECT_EQ(logText(), c.log);
    QMessageBox* box = openBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(root->findChildren<QMessageBox*>().size(), 1);
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(box->isModal());
    EXPECT_EQ(box->parentWidget(), root.data());
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_EQ(box->windowTitle().toStdString(), "检测已停止");
    EXPECT_EQ(box->text().toStdString(), c.where + "\n原因：" + reasonOf(err));
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(box);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::AlertMessage);
    box->button(QMessageBox::Ok)->click();
    EXPECT_TRUE(QTest::qWaitFor([] { return openBox() == nullptr; }, 2000)) << "the box stays";
  }
}

TEST_F(StoppedRunBoxTest, NoBoxAfterACompletedRun) {
  writeBytes(scanDir.file("one.apk"), buildZip({{"classes.dex", buildDex({"La;"}).bytes}}));
  EXPECT_EQ(detect(), "");
  EXPECT_EQ(logText(), bannerLine("one") + kCleanArchiveLines);
  QCoreApplication::processEvents();
  EXPECT_EQ(openBox(), nullptr);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The window closed during the run: the run ends at its next append, and
// nothing opens (there is nothing left to open it over).
TEST_F(StoppedRunBoxTest, NoBoxWhenTheWindowWasClosed) {
  writeBytes(scanDir.file("one.zip"), buildZip({{"classes.dex", buildDex({"La;"}).bytes}}));
  writeBytes(scanDir.file("two.zip"), buildZip({{"classes.dex", buildDex({"Lb;"}).bytes}}));
  QMetaObject::invokeMethod(root, "close", Qt::QueuedConnection);
  const std::string err = detect();
  EXPECT_NE(err.find("the window has been closed"), std::string::npos) << err;
  EXPECT_TRUE(root.isNull());
  QCoreApplication::processEvents();
  EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
}

TEST_F(StoppedRunBoxTest, NoBoxAfterACancelledDialog) {
  writeBytes(scanDir.file("X.apk"), "apk");
  writeBytes(scanDir.file("X.zip"), "zip");  // would fail, if the run started
  const FolderDialogCanceller dialogs;
  ::testing::internal::CaptureStderr();
  Button1->click();
  EXPECT_EQ(::testing::internal::GetCapturedStderr().find("velquist:"), std::string::npos);
  QCoreApplication::processEvents();
  EXPECT_EQ(dialogs.count(), 1);
  EXPECT_EQ(openBox(), nullptr);
  EXPECT_EQ(logText(), "");
}

// The run started by the button: the box is open over the window after the
// clean-up, with the busy state already gone; the user reads it and closes
// it with the keyboard.
TEST_F(StoppedRunBoxTest, OpenOverTheIdleWindowUntilTheUserClosesIt) {
  writeBytes(scanDir.file("broken.zip"), "not an archive");
  writeBytes(scanDir.file("123456.dex"), "mine");
  bool chosen = false;
  std::string seenText;
  bool busyWhileOpen = true;
  QTimer driver;
  driver.setInterval(0);
  QObject::connect(&driver, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* dialog = qobject_cast<QFileDialog*>(modal); dialog && !chosen) {
      chosen = true;
      dialog->setDirectory(QString::fromStdString(scanDir.path()));
      QMetaObject::invokeMethod(dialog, "accept");
    } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      seenText = box->text().toStdString();
      busyWhileOpen = QApplication::overrideCursor() != nullptr || !Button1->isEnabled();
      QTest::keyClick(box, Qt::Key_Return);
    }
  });
  driver.start();
  ::testing::internal::CaptureStderr();
  Button1->click();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !seenText.empty() && openBox() == nullptr; }, 5000));
  driver.stop();
  EXPECT_EQ(seenText, "检测在 broken.zip 处停止，其后的压缩包都没有检测。\n原因：" + reasonOf(err));
  EXPECT_FALSE(busyWhileOpen);
  EXPECT_EQ(openBox(), nullptr);
  EXPECT_EQ(logText(), bannerLine("broken"));
  EXPECT_EQ(folderContents(scanDir.path()).size(), 2u);  // broken.zip, 123456.dex
}

}  // namespace
