// SPDX-License-Identifier: MIT
// The standard streams as the program uses them: open from the start, so
// that no file of the program's (the window system's connection among them)
// takes their numbers, and standard error written without ever waiting for
// whoever reads it.
#pragma once

#include <string_view>

// Opens the null device on each of the standard input, output and error
// that is closed. Called first thing, before anything else opens a file.
void openStandardStreams();

// Writes `text` to standard error as far as it can be written now, without
// waiting: what a full pipe or socket does not take is dropped. True when
// all of it was written.
bool writeStandardError(std::string_view text);
