// SPDX-License-Identifier: MIT
// The two images the program carries inside itself: the window icon
// "tb.ico" and the banner "beijing.png".
#pragma once

#include <QByteArray>
#include <string>

// The carried bytes of "tb.ico" or "beijing.png".
QByteArray carriedImage(const char* name);

// Writes the carried image `name` unchanged into the current working
// directory (create, or replace an existing file): into a new temporary file
// there, which is then renamed over `name`. Throws a Failure when that can't
// be done; the old file is then as it was and the temporary file is gone.
void writeCarriedImage(const char* name);
