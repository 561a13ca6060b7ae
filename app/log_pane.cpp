// AppendLog and the window objects it works on.
#include "app/log_pane.h"

#include <QCoreApplication>
#include <QTextCursor>
#include <QTextDocument>

#include "base/failure.h"

QPointer<QWidget> root;
QPointer<QPlainTextEdit> EditText2;

void AppendLog(std::string_view text) {
  if (EditText2.isNull()) throw Failure("append to the log pane: the window has been closed");
  // A cursor of the document's own, not the pane's: inserting through it
  // leaves the view and the user's cursor where they are.
  QTextCursor end(EditText2->document());
  end.movePosition(QTextCursor::End);
  end.insertText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));

  const bool wasShown = root && root->isVisible();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  // A close request handled just now hid the window; it goes for good, with
  // its controls, and the run learns of it at its next append.
  if (wasShown && root && root->isHidden()) delete root.data();
}
