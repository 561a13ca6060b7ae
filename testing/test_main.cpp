// SPDX-License-Identifier: MIT
// The test runner: GoogleTest with one QApplication for all tests, on Qt's
// offscreen platform unless another is asked for. The offscreen platform's
// complaint that it can't pass a window's size limits on (a dialog or box
// that opens) is dropped: tests read the program's standard error.
#include <gtest/gtest.h>

#include <QApplication>
#include <csignal>
#include <cstdlib>

namespace {

QtMessageHandler toolkitHandler = nullptr;

void withoutOffscreenNoise(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (text == QLatin1String("This plugin does not support propagateSizeHints()")) return;
  toolkitHandler(type, context, text);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  std::signal(SIGXFSZ, SIG_IGN);
  toolkitHandler = qInstallMessageHandler(withoutOffscreenNoise);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
