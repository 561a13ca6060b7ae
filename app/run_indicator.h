// SPDX-License-Identifier: MIT
// Shows that a detection run is on: while it lives, the detect button it is
// given is disabled, the busy cursor shows over the window and the keyboard
// focus is on the window itself, where no key presses a button. Button and
// cursor come back when it goes, however the run ended, and the button
// becomes the window's focus again; a button destroyed meanwhile (the
// window was closed) is left alone. Both ends first make the window the
// active one where the window system has given it the focus but the
// toolkit missed that (the folder dialog closed with its completion list
// open).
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
