// SPDX-License-Identifier: MIT
// The folder the dialog returns, as the path the core works with: the
// platform's own bytes (base/folder.h). POSIX: the toolkit's encoding of file
// names (chosen_folder_posix.cpp); Windows: the UTF-16 path as WTF-8, with
// the toolkit's forward slashes (chosen_folder_windows.cpp).
#pragma once

#include <QString>
#include <string>

std::string pathOfChosenFolder(const QString& chosen);
