// SPDX-License-Identifier: MIT
// Test fixture: writes dex files whose string table holds chosen strings.
// Only what the string table reader looks at is filled in: a 112-byte header
// with the dex magic, string_ids_size (56) and string_ids_off (60), the
// identifier list right after the header, then the string data items.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DexFixture {
  std::string bytes;
  std::vector<uint32_t> dataOffsets;  // offset of each string's data item
};

// `strings` in the given order (sort them first for a well-formed file).
DexFixture buildDex(const std::vector<std::string>& strings);

// The strings sorted as a dex file keeps them.
std::vector<std::string> sortedStrings(std::vector<std::string> strings);

// Writes v little-endian at `offset` of `bytes`.
void patchLe32(std::string& bytes, size_t offset, uint32_t v);

// The ULEB128 encoding of v.
std::string uleb128(uint32_t v);
