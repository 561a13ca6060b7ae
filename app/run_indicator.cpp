// SPDX-License-Identifier: MIT
// The detect button and the cursor while a run is on, the focus kept on the
// window meanwhile, and given back to the button when it ends.
#include "app/run_indicator.h"

#include <QApplication>

RunIndicator::RunIndicator(QWidget* button) : button_(button) {
  if (button_) {
    // Before the button is disabled, which would pass the focus on to the
    // next button (前往论坛), where Enter or Space would press it: the
    // window itself takes no key.
    button_->window()->setFocus(Qt::OtherFocusReason);
    button_->setEnabled(false);
  }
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
