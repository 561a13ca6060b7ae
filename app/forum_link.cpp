// SPDX-License-Identifier: MIT
// Opening the forum page, whose address the build fixes, through the desktop.
#include "app/forum_link.h"

#include <QDesktopServices>
#include <QUrl>

const char* const kForumAddress = VELQUIST_FORUM_URL;

void OpenWeb() {
  QDesktopServices::openUrl(QUrl(QString::fromUtf8(kForumAddress)));
}
