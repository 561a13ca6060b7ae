// SPDX-License-Identifier: MIT
// The log pane's appends, and AppendLog, which appends through the window's
// pane and then lets the window process its events.
#include "app/log_pane.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "app/main_window.h"
#include "base/append_log.h"
#include "base/failure.h"

LogPane::LogPane(QWidget* parent) : QPlainTextEdit(parent) {
  // Any edit, the program's or the user's, changes the lines from the block
  // it starts in on.
  connect(document(), &QTextDocument::contentsChange, this, [this](int from, int, int) {
    ++edits_;
    trailing_.forgetFrom(document()->findBlock(from).blockNumber());
  });
  window()->installEventFilter(this);
}

void LogPane::changeEvent(QEvent* event) {
  // The pane hands its new font on to the document here.
  QPlainTextEdit::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange) {
    trailing_.forgetAll();
    endBelow_.reset();
  }
}

bool LogPane::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window()) {
    // A window that takes a close request hides itself right after the close
    // event; one that refuses it stays shown. A minimised window is hidden
    // by the window system (a spontaneous hide) and stays open.
    switch (event->type()) {
      case QEvent::Close:
        closeRequested_ = true;
        break;
      case QEvent::Hide:
        if (closeRequested_ && !event->spontaneous()) windowClosed_ = true;
        break;
      case QEvent::Show:
        closeRequested_ = false;
        windowClosed_ = false;
        break;
      default:
        break;
    }
  }
  return QPlainTextEdit::eventFilter(watched, event);
}

// The document's end in the viewport's coordinates: the line it is on.
QRect LogPane::endRect() const {
  QTextCursor end(document()->lastBlock());
  end.movePosition(QTextCursor::EndOfBlock);
  return cursorRect(end);
}

// The top of the document's end in the viewport's coordinates, or nothing
// when the end lies below the visible part. Only the visible blocks are
// looked at, and only when the view or the document has changed otherwise
// than by appends since the end was last below it.
std::optional<int> LogPane::endTopInView() {
  const EndBelow now{edits_, verticalScrollBar()->value(), viewport()->height()};
  if (endBelow_ == now) return std::nullopt;
  endBelow_.reset();
  const QTextCursor bottom = cursorForPosition(QPoint(0, viewport()->height() - 1));
  if (bottom.blockNumber() < document()->lastBlock().blockNumber()) {
    endBelow_ = now;
    return std::nullopt;
  }
  return endRect().top();
}

void LogPane::appendAtEnd(std::string_view text) {
  QTextDocument* document = this->document();
  const std::optional<int> top = endTopInView();
  const int oldLast = document->lastBlock().blockNumber();
  {
    // The layout would have the whole viewport repainted for any new line;
    // only the new lines change, and only if they are in view.
    const QSignalBlocker quiet(document->documentLayout());
    // A cursor of the document's own, not the pane's: inserting through it
    // leaves the view where it is. Within an edit block the cursor does not
    // lay out the block it moves to (to keep its horizontal position): a
    // layout made for a block stays with it.
    QTextCursor end(document);
    end.beginEditBlock();
    end.movePosition(QTextCursor::End);
    end.insertText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    end.endEditBlock();
  }
  // An end below the view stays below it.
  if (!top && endBelow_) endBelow_->edits = edits_;
  // The scroll range follows the new size. (The pane's own way of finding it
  // lays out the last page of blocks, every new line among them.)
  updateScrollRange();
  if (top) {
    // The new lines are laid out and drawn now. A layout drops its shaped
    // glyphs once laid out, and drawing would shape them again; these few
    // keep theirs.
    for (QTextBlock block = document->findBlockByNumber(oldLast); block.isValid();
         block = block.next()) {
      block.layout()->setCacheEnabled(true);
    }
    // From the old end's line down to the new end's line.
    viewport()->update(0, *top, viewport()->width(), endRect().bottom() + 1 - *top);
  }
}

namespace {

// A closed window goes for good, with its controls.
void destroyClosedRoot() {
  if (EditText2 && EditText2->windowClosed()) delete root.data();
}

}  // namespace

void AppendLog(std::string_view text) {
  destroyClosedRoot();
  if (EditText2.isNull()) throw Failure("append to the log pane: the window has been closed");
  EditText2->appendAtEnd(text);
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  // A close request handled just now: the run learns of it at its next append.
  destroyClosedRoot();
}
