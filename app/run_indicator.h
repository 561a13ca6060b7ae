// SPDX-License-Identifier: MIT
// Shows that a detection run is on: while it lives, the detect button it is
// given is disabled and the busy cursor shows over the window. Both come
// back when it goes, however the run ended, and the button becomes the
// window's focus again (Qt moved the focus on when it was disabled); a
// button destroyed meanwhile (the window was closed) is left alone.
#pragma once

#include <QPointer>
#include <QWidget>

class RunIndicator {
 public:
  explicit RunIndicator(QWidget* button);
  ~RunIndicator();
  RunIndicator(const RunIndicator&) = delete;
  RunIndicator& operator=(const RunIndicator&) = delete;

 private:
  QPointer<QWidget> button_;
};
