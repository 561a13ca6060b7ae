// SPDX-License-Identifier: MIT
// File names as text. Names and paths in the core are the platform's own
// bytes (base/folder.h): on POSIX the file system's bytes, which need not be
// UTF-8; on Windows the UTF-16 names stored as WTF-8, so that an unpaired
// surrogate survives the round trip. What the user sees of a name is made
// here, and the path of the folder the dialog returns (app/input_path.cpp).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The UTF-8 text that shows the name `nativeName`: POSIX keeps its valid
// UTF-8 sequences and shows each byte that isn't part of one as U+FFFD;
// Windows turns WTF-8 into UTF-8, each unpaired surrogate shown as U+FFFD.
// *codePoints, when given, receives the number of code points of the text.
std::string nameAsText(std::string_view nativeName, size_t* codePoints = nullptr);

// The path that the toolkit names as the UTF-16 `utf16` and as its own file
// name bytes `toolkitBytes` (QFile::encodeName): POSIX takes those bytes as
// they are; Windows turns the UTF-16 into WTF-8.
std::string nativePathOf(std::u16string_view utf16, std::string_view toolkitBytes);
