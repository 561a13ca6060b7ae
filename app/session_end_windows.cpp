// SPDX-License-Identifier: MIT
// The session's end on Windows: a filter of the window system's messages.
// Windows asks every program's top-level windows with WM_QUERYENDSESSION,
// then tells them with WM_ENDSESSION, and ends a process as soon as it has
// answered the second. A run in progress when the question comes (the
// detect button is disabled while one is on) is stopped at once: `root` is
// closed as a close request closes it, so the run stops at its next append
// (the message arrives inside the run's processing of events), removes its
// scratch files, and the program ends, as when the user closes the window
// during a run; no further rename starts. Should Windows end the process
// before that has finished, Windows removes the scratch files itself (they
// are opened delete-on-close), and a rename is one call that happens whole
// or not at all. Without a run the toolkit's own handling stays: it lets the
// session end and ends the event loop at WM_ENDSESSION, so a log-off that
// another program cancels leaves the window open.
#include <windows.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QPushButton>
#include <QWidget>

#include "app/main_window.h"
#include "app/session_end.h"

namespace {

class SessionEndFilter final : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
    if (eventType != "windows_generic_MSG") return false;
    const MSG* msg = static_cast<const MSG*>(message);
    const bool runInProgress = Button1 && !Button1->isEnabled();
    if (msg->message == WM_QUERYENDSESSION && runInProgress && root) root->close();
    // The toolkit goes on to its own handling: it answers that the session
    // may end.
    return false;
  }
};

}  // namespace

void watchSessionEnd() {
  // Lives as long as the program; the application object keeps a pointer.
  static SessionEndFilter filter;
  QCoreApplication::instance()->installNativeEventFilter(&filter);
}
