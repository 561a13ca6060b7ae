// SPDX-License-Identifier: MIT
// AppendLog and the window objects it works on.
#include "app/log_pane.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <optional>

#include "app/log_scroll_range.h"
#include "base/failure.h"

QPointer<QWidget> root;
QPointer<QPlainTextEdit> EditText2;

namespace {

// The window was shown and has been hidden since: the user closed it. (The
// program itself never hides it.)
bool rootWasClosed() {
  return root && root->testAttribute(Qt::WA_WState_ExplicitShowHide) && root->isHidden();
}

// A closed window goes for good, with its controls.
void destroyClosedRoot() {
  if (rootWasClosed()) delete root.data();
}

// The document's end in the viewport's coordinates: the line it is on.
QRect endRect(QPlainTextEdit* pane) {
  QTextCursor end(pane->document()->lastBlock());
  end.movePosition(QTextCursor::EndOfBlock);
  return pane->cursorRect(end);
}

// The top of the document's end in the viewport's coordinates, or nothing
// when the end lies below the visible part. Only the visible blocks are
// looked at.
std::optional<int> endTopInView(QPlainTextEdit* pane) {
  QWidget* viewport = pane->viewport();
  const QTextCursor bottom = pane->cursorForPosition(QPoint(0, viewport->height() - 1));
  if (bottom.blockNumber() < pane->document()->lastBlock().blockNumber()) return std::nullopt;
  return endRect(pane).top();
}

}  // namespace

void AppendLog(std::string_view text) {
  destroyClosedRoot();
  if (EditText2.isNull()) throw Failure("append to the log pane: the window has been closed");
  QTextDocument* document = EditText2->document();
  QAbstractTextDocumentLayout* layout = document->documentLayout();
  const std::optional<int> top = endTopInView(EditText2);
  {
    // The layout would have the whole viewport repainted for any new line;
    // only the new lines change, and only if they are in view.
    const QSignalBlocker quiet(layout);
    // A cursor of the document's own, not the pane's: inserting through it
    // leaves the view and the user's cursor where they are. Within an edit
    // block the cursor does not lay out the block it moves to (to keep its
    // horizontal position): a layout made for a block stays with it.
    QTextCursor end(document);
    end.beginEditBlock();
    end.movePosition(QTextCursor::End);
    end.insertText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    end.endEditBlock();
  }
  // The pane's scroll range follows the new size. (Its own way of finding
  // it lays out the last page of blocks, every new line among them.)
  updateLogScrollRange(EditText2);
  if (top) {
    // From the old end's line down to the new end's line.
    EditText2->viewport()->update(0, *top, EditText2->viewport()->width(),
                                  endRect(EditText2).bottom() + 1 - *top);
  }
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  // A close request handled just now: the run learns of it at its next append.
  destroyClosedRoot();
}
