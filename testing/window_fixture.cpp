// SPDX-License-Identifier: MIT
// The window fixture: a fresh main window built in a temporary working
// folder for each test, its pane read back as text, and runs started on it.
#include "testing/window_fixture.h"

#include <unistd.h>

#include <QApplication>
#include <QFileDialog>
#include <climits>

#include "app/main_window.h"
#include "scan/detection_run.h"

FolderDialogCanceller::FolderDialogCanceller() {
  driver_.setInterval(0);
  QObject::connect(&driver_, &QTimer::timeout, [this] {
    if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
      ++count_;
      dialog->reject();
    }
  });
  driver_.start();
}

void WindowTest::SetUp() {
  char cwd[PATH_MAX];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  savedCwd = cwd;
  ASSERT_EQ(::chdir(workDir.path().c_str()), 0);
  buildMainWindow();
  root->show();
}

void WindowTest::TearDown() {
  delete root.data();
  ASSERT_EQ(::chdir(savedCwd.c_str()), 0);
}

std::string WindowTest::logText() {
  return EditText2 ? EditText2->toPlainText().toStdString() : std::string();
}

std::string WindowTest::runDetectionOn(const std::string& folder) {
  ::testing::internal::CaptureStderr();
  runDetection(folder);
  return ::testing::internal::GetCapturedStderr();
}
