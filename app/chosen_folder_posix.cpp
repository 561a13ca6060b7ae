// SPDX-License-Identifier: MIT
// The chosen folder's path on POSIX systems: the bytes the toolkit's own
// conversion of file names gives (the locale's encoding, UTF-8 as a rule).
#include <QFile>

#include "app/chosen_folder.h"

std::string pathOfChosenFolder(const QString& chosen) {
  return QFile::encodeName(chosen).toStdString();
}
