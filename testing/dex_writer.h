// SPDX-License-Identifier: MIT
// Test fixture: writes dex files whose string table holds chosen strings, or
// whose identifiers point at chosen offsets of chosen bytes. Only what the
// string table reader looks at is filled in: a 112-byte header with the dex
// magic, string_ids_size (56) and string_ids_off (60), the identifier list
// right after the header, then the string data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DexFixture {
  std::string bytes;
  std::vector<uint32_t> dataOffsets;  // offset of each string's data item
  uint32_t dataStart = 0;             // where the string data begins
};

// `strings` in the given order (sort them first for a well-formed file).
DexFixture buildDex(const std::vector<std::string>& strings);

// Identifier i points at offsets[i] of `data`, which follows the identifier
// list as it is: length prefixes, string bytes and zeros are the caller's.
// Offsets past the end of `data` point past it in the file.
DexFixture buildDexAt(const std::string& data, const std::vector<uint32_t>& offsets);

// The strings sorted as a dex file keeps them.
std::vector<std::string> sortedStrings(std::vector<std::string> strings);

// Writes v little-endian at `offset` of `bytes`.
void patchLe32(std::string& bytes, size_t offset, uint32_t v);

// The ULEB128 encoding of v.
std::string uleb128(uint32_t v);
