// SPDX-License-Identifier: MIT
// Code page 437, the encoding of ZIP entry names without the UTF-8 flag.
#pragma once

#include <string>
#include <string_view>

// `bytes` decoded as code page 437 (bytes below 0x80 are ASCII), as UTF-8.
std::string cp437ToUtf8(std::string_view bytes);
