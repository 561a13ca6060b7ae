// SPDX-License-Identifier: MIT
// The detect button and the cursor while a run is on.
#include "app/run_indicator.h"

#include <QApplication>

#include "app/main_window.h"

RunIndicator::RunIndicator() {
  if (root) button_ = root->findChild<QWidget*>(QStringLiteral("Button1"));
  if (button_) button_->setEnabled(false);
  QApplication::setOverrideCursor(Qt::BusyCursor);
}

RunIndicator::~RunIndicator() {
  QApplication::restoreOverrideCursor();
  if (button_) button_->setEnabled(true);
}
