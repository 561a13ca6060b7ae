// SPDX-License-Identifier: MIT
// The program-wide window objects and the log pane, the program's only
// output channel. Every line of a detection run reaches the user through
// AppendLog.
#pragma once

#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>
#include <string_view>

#include "app/append_log.h"

// The main window and its log pane. Both become null once the window has
// been closed and destroyed.
extern QPointer<QWidget> root;
extern QPointer<QPlainTextEdit> EditText2;
