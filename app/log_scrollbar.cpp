// SPDX-License-Identifier: MIT
// The log pane's scrollbar, repainted only when its look changes.
#include "app/log_scrollbar.h"

#include <QStyle>
#include <QStyleOptionSlider>

LogScrollBar::LogScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {}

LogScrollBar::Look LogScrollBar::look() const {
  QStyleOptionSlider option;
  initStyleOption(&option);
  return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
          value() == minimum(), value() == maximum()};
}

void LogScrollBar::sliderChange(SliderChange change) {
  // The thumb of a dragged scrollbar is drawn where the mouse holds it.
  if (isSliderDown() || look() != shown_) QScrollBar::sliderChange(change);
}

void LogScrollBar::paintEvent(QPaintEvent* event) {
  shown_ = look();
  QScrollBar::paintEvent(event);
}
