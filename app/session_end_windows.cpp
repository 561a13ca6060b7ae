// SPDX-License-Identifier: MIT
// The session's end on Windows: a filter of the window system's messages
// that closes `root` when WM_ENDSESSION says the session ends. Windows sends
// WM_QUERYENDSESSION first, which the toolkit answers (the program holds
// nothing to save, so it lets the session end), and WM_ENDSESSION to each
// top-level window once every program has agreed; after the answer the
// process may be ended at any time. The close request is handled where the
// message arrives, inside the run's processing of events, so the run stops
// at its next append; should Windows end the process before the run has
// removed its scratch files, Windows removes them itself (they are opened
// delete-on-close), and a rename is one call that happens whole or not at
// all. WM_ENDSESSION with a false wParam (another program refused) changes
// nothing.
#include <windows.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QWidget>

#include "app/main_window.h"
#include "app/session_end.h"

namespace {

class SessionEndFilter final : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
    if (eventType != "windows_generic_MSG") return false;
    const MSG* msg = static_cast<const MSG*>(message);
    if (msg->message == WM_ENDSESSION && msg->wParam != FALSE && root) root->close();
    // The toolkit goes on to its own handling (it ends the event loop).
    return false;
  }
};

}  // namespace

void watchSessionEnd() {
  // Lives as long as the program; the application object keeps a pointer.
  static SessionEndFilter filter;
  QCoreApplication::instance()->installNativeEventFilter(&filter);
}
