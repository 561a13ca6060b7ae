// SPDX-License-Identifier: MIT
// The test runner: GoogleTest with one QApplication for all tests, on Qt's
// offscreen platform unless another is asked for.
#include <gtest/gtest.h>

#include <QApplication>
#include <csignal>
#include <cstdlib>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  std::signal(SIGXFSZ, SIG_IGN);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
