// SPDX-License-Identifier: MIT
// Test fixture: the real main window, built in a temporary working directory
// and shown on the offscreen platform, with a scan folder beside it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "testing/temp_dir.h"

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
