// SPDX-License-Identifier: MIT
// The separate scrollbar `sb` of the log pane. It is a plain vertical
// scrollbar that repaints only when what it shows changes: every appended
// line changes its range, but mostly its thumb stays on the same pixels.
#pragma once

#include <QRect>
#include <QScrollBar>

class LogScrollBar : public QScrollBar {
 public:
  explicit LogScrollBar(QWidget* parent);

 protected:
  void sliderChange(SliderChange change) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // What a range, page or value change can alter on screen.
  struct Look {
    QRect thumb;
    bool atMinimum = false;
    bool atMaximum = false;
    bool operator==(const Look&) const = default;
  };
  Look look() const;

  Look shown_;
};
