// SPDX-License-Identifier: MIT
// The program-wide window objects and the log pane, the program's only
// output channel. Every line of a detection run reaches the user through
// AppendLog.
#pragma once

#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>
#include <string_view>

// The main window and its log pane. Both become null once the window has
// been closed and destroyed.
extern QPointer<QWidget> root;
extern QPointer<QPlainTextEdit> EditText2;

// Inserts the UTF-8 `text` at the very end of the log pane without moving
// the view, then lets the window process all pending events. If those events
// closed the window, the window is destroyed here; every later call throws a
// Failure.
void AppendLog(std::string_view text);
