// SPDX-License-Identifier: MIT
// The main window `root`: title, icon, fixed size and centred position, the
// banner, the log pane with its scrollbar, the two buttons and the footer.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QPushButton>
#include <QSize>
#include <QWidget>

#include "app/log_pane.h"

// The main window, its log pane and its detect button 点击检测. All become
// null once the window has been closed and destroyed.
extern QPointer<QWidget> root;
extern QPointer<LogPane> EditText2;
extern QPointer<QPushButton> Button1;

// The client area's fixed size.
inline constexpr int kWindowWidth = 588;
inline constexpr int kWindowHeight = 543;

// Top-left corner of the window's frame on a screen of `screen`:
// ((width - 588) / 2, (height - 543) / 2), truncated toward zero.
QPoint windowPosition(QSize screen);

// Start-up steps 1 to 6: creates `root` with its title, writes "tb.ico" and
// sets it as the icon, fixes the size and position, writes "beijing.png" and
// shows it as the banner, and creates the controls (each named by its
// objectName: img, lab2, sb, EditText2, Button1, Button2, lab3). The window
// offers close and minimize but no maximize, reads as a window to
// accessibility, and its buttons take Space, Enter and keypad Enter. It is
// not shown. Throws a Failure when an image can't be written or loaded.
void buildMainWindow();
