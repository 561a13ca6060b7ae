// SPDX-License-Identifier: MIT
// The detect button and the cursor while a run is on, the focus kept on the
// window meanwhile, and given back to the button when it ends.
#include "app/run_indicator.h"

#include <QApplication>
#include <QWindow>

namespace {

// The window system gives the window back its focus when the folder dialog
// closes; where the dialog's completion list was still open at that moment
// (a slow dialog, as with a screen reader listening), the toolkit's widgets
// took that for a focus change inside the popup and never made the window
// active: its focus went nowhere, and no widget could take it. Makes the
// window the active one where the window system has given it the focus
// already; never takes the focus from another window or program.
void takeFocusGivenToTheWindow(QWidget* window) {
  if (QApplication::activeWindow() == window) return;
  if (QGuiApplication::focusWindow() == nullptr ||
      QGuiApplication::focusWindow() != window->windowHandle()) {
    return;
  }
  QT_WARNING_PUSH
  QT_WARNING_DISABLE_DEPRECATED
  QApplication::setActiveWindow(window);
  QT_WARNING_POP
}

}  // namespace

RunIndicator::RunIndicator(QWidget* button) : button_(button) {
  if (button_) {
    takeFocusGivenToTheWindow(button_->window());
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
  takeFocusGivenToTheWindow(button_->window());
  // In an active window the keyboard focus moves there now; otherwise (a
  // box over it, another program in front) once the window is active again.
  button_->setFocus(Qt::OtherFocusReason);
}
