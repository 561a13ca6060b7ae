// SPDX-License-Identifier: MIT
// The detect button and the cursor while a run is on, and the focus given
// back to the button when it ends.
#include "app/run_indicator.h"

#include <QApplication>

RunIndicator::RunIndicator(QWidget* button) : button_(button) {
  if (button_) button_->setEnabled(false);
  QApplication::setOverrideCursor(Qt::BusyCursor);
}

RunIndicator::~RunIndicator() {
  QApplication::restoreOverrideCursor();
  if (!button_) return;
  button_->setEnabled(true);
  // In an active window the keyboard focus moves there now; otherwise (a
  // box over it, another program in front) once the window is active again.
  button_->setFocus(Qt::OtherFocusReason);
}
