// SPDX-License-Identifier: MIT
// velquist: start-up and the event loop.
#include <QApplication>
#include <csignal>
#include <cstdio>
#include <exception>

#include "app/log_pane.h"
#include "app/main_window.h"

int main(int argc, char** argv) {
  // A scratch file that hits the file-size limit fails its write instead of
  // killing the program.
  std::signal(SIGXFSZ, SIG_IGN);
  QApplication app(argc, argv);
  try {
    buildMainWindow();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velquist: cannot start: %s\n", e.what());
    return 1;
  }
  root->show();
  const int status = app.exec();
  delete root.data();
  return status;
}
