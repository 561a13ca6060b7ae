// SPDX-License-Identifier: MIT
// What the two matchers find in every suffix of one run of non-zero bytes
// that a zero byte ends, worked out in one backward pass over the run. A dex
// string is such a suffix (from its first byte to the zero), so strings that
// start inside a run already read are answered without reading them again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dex/signature_search.h"

// One byte per position i of [begin, end): whether [begin + i, end) is strict
// UTF-8, and the first row of each table whose substring occurs in it.
// [begin, end) holds no zero byte.
std::vector<uint8_t> suffixMatches(const uint8_t* begin, const uint8_t* end);

// The first row of each table that the two matchers find in one string:
// nullptr where a table has none, both when the string isn't strict UTF-8.
struct StringMatch {
  const SignatureRow* protector = nullptr;
  const SignatureRow* ad = nullptr;
};

// What the matchers find in the suffix whose byte `cell` of suffixMatches
// describes.
StringMatch matchOfSuffix(uint8_t cell);
