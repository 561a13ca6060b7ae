// SPDX-License-Identifier: MIT
// The chosen folder's path on Windows: its UTF-16 as WTF-8, which keeps
// every name (an unpaired surrogate too) and any language's characters,
// whatever the system's code page (QFile::encodeName would give the ANSI
// code page's bytes).
#include "app/chosen_folder.h"
#include "base/wtf8.h"

std::string pathOfChosenFolder(const QString& chosen) {
  return wtf8FromUtf16(chosen.toStdU16String());
}
