// SPDX-License-Identifier: MIT
// Names and messages made safe to show on one line: what the user's files
// are called (or an archive's author named its entries) can hold line
// breaks, other control characters and the characters that change the
// direction of the text around them.
#pragma once

#include <string>
#include <string_view>

// `bytes` with every control character written as an escape: \n, \r and \t,
// other C0 characters and DEL as \xNN, C1 characters, the line and paragraph
// separators and the directional embeddings, overrides and isolates
// (U+202A..U+202E, U+2066..U+2069) as \uNNNN. Everything else, bytes that
// are not valid UTF-8 included, is kept as it is.
std::string escapeControls(std::string_view bytes);
