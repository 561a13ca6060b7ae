// SPDX-License-Identifier: MIT
// The log pane: the window's plain text area at whose end every line of a run
// is appended. It keeps what its appends need: the measured lines at its end,
// and whether its window has been closed.
#pragma once

#include <QPlainTextEdit>
#include <QRect>
#include <optional>
#include <string_view>

#include "app/log_scroll_range.h"

class LogPane : public QPlainTextEdit {
 public:
  // A pane in `parent`'s window (or a window of its own); it watches that
  // window for its close.
  explicit LogPane(QWidget* parent = nullptr);

  // Inserts the UTF-8 `text` at the very end of the document without moving
  // the view, sets the scroll range for the new size and repaints the new
  // lines if they are in view.
  void appendAtEnd(std::string_view text);
  // Sets the range and page step of the pane's own vertical scrollbar for the
  // document as it is now (log_scroll_range.h).
  void updateScrollRange() { updateLogScrollRange(this, trailing_); }
  // The user has closed the pane's window: the window took a close request
  // and was hidden by it. Showing it again reopens it.
  bool windowClosed() const { return windowClosed_; }

 protected:
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QRect endRect() const;
  std::optional<int> endTopInView();

  TrailingBlocks trailing_;
  // Changes of the document so far, the appends' among them.
  int edits_ = 0;
  // The view when the end was last found below it. While only appends have
  // changed the document since and the view has not moved, the end stays
  // below it.
  struct EndBelow {
    int edits, scrolled, height;
    bool operator==(const EndBelow&) const = default;
  };
  std::optional<EndBelow> endBelow_;
  bool closeRequested_ = false;
  bool windowClosed_ = false;
};
