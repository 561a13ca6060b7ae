// SPDX-License-Identifier: MIT
// The banner line that heads each archive in the log pane.
#pragma once

#include <string>
#include <string_view>

// The archive's root centred in a field of 75 code points padded with '=',
// then "\n". The left padding is the margin halved and rounded up; a root of
// 75 or more code points stands alone. The root is shown as nameAsText
// (base/native_name.h) shows a file name: on POSIX, bytes that aren't UTF-8
// as U+FFFD, one for each.
std::string bannerLine(std::string_view root);
