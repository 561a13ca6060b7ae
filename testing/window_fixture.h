// SPDX-License-Identifier: MIT
// Test fixture: the real main window, built in a temporary working directory
// and shown on the offscreen platform, with a scan folder beside it.
#pragma once

#include <gtest/gtest.h>

#include <QTimer>
#include <string>

#include "testing/temp_dir.h"

// While it lives, every folder dialog that opens is cancelled as soon as the
// event loop runs, as a user pressing Escape would; count() says how many.
class FolderDialogCanceller {
 public:
  FolderDialogCanceller();
  int count() const { return count_; }

 private:
  QTimer driver_;
  int count_ = 0;
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The log pane's whole text.
  static std::string logText();
  // Runs a detection on the scan folder and returns what it wrote to
  // standard error.
  std::string detect() { return runDetectionOn(scanDir.path()); }
  static std::string runDetectionOn(const std::string& folder);

  TempDir workDir;  // the working directory while the test runs
  TempDir scanDir;  // a folder to scan
  std::string savedCwd;
};
