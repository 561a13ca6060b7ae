// SPDX-License-Identifier: MIT
// File names as text. Names and paths in the core are the platform's own
// bytes (base/folder.h): on POSIX the file system's bytes, which need not be
// UTF-8; on Windows the UTF-16 names stored as WTF-8, so that an unpaired
// surrogate survives the round trip. What the user sees of a name is made
// here. The folder the dialog returns is turned into such a path by the app
// (app/input_path.cpp, through the toolkit's own conversion of file names).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The UTF-8 text that shows the name `nativeName`: POSIX keeps its valid
// UTF-8 sequences and shows each byte that isn't part of one as U+FFFD;
// Windows turns WTF-8 into UTF-8, each unpaired surrogate shown as U+FFFD.
// *codePoints, when given, receives the number of code points of the text.
std::string nameAsText(std::string_view nativeName, size_t* codePoints = nullptr);
