// SPDX-License-Identifier: MIT
// AppendLog and the window objects it works on.
#include "app/log_pane.h"

#include <QCoreApplication>
#include <QTextCursor>
#include <QTextDocument>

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

}  // namespace

void AppendLog(std::string_view text) {
  destroyClosedRoot();
  if (EditText2.isNull()) throw Failure("append to the log pane: the window has been closed");
  // A cursor of the document's own, not the pane's: inserting through it
  // leaves the view and the user's cursor where they are.
  QTextCursor end(EditText2->document());
  end.movePosition(QTextCursor::End);
  end.insertText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  // A close request handled just now: the run learns of it at its next append.
  destroyClosedRoot();
}
