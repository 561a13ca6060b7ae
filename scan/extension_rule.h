// SPDX-License-Identifier: MIT
// The extension rule for ".apk", ".zip" and ".dex" names. The extension is
// taken from the name's last path component ('/' and '\\' both separate
// components): the text from its last '.' to its end, provided that some
// character other than '.' stands before that '.' in the component.
#pragma once

#include <string_view>

// The extension, '.' included, or an empty view when the name has none.
std::string_view extensionOf(std::string_view name);

// Everything before the extension (the whole name when it has none).
std::string_view rootOf(std::string_view name);
