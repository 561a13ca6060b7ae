// SPDX-License-Identifier: MIT
// The forum button's handler.
#pragma once

// The forum page, fixed when the program is built.
extern const char* const kForumAddress;

// Asks the platform to open the forum page in the default web browser and
// ignores the outcome; nothing is appended or shown.
void OpenWeb();
