// SPDX-License-Identifier: MIT
// Reading the string table of a dex file: only the header's string_ids_size
// (offset 56) and string_ids_off (offset 60), the string identifier list and
// the string data items are read, every read checked against the file's
// size. Nothing else of the header (magic, checksum) is looked at.
#pragma once

#include <cstdint>
#include <span>

#include "base/scratch_list.h"
#include "dex/dex_bytes.h"
#include "dex/known_runs.h"

// Appends the two header lines of the dex scan, then reads every scratch dex
// file on the list, in list order, handing each string to the matchers.
void CheckDex(const ScratchList& scratch);

// string_ids_size; a file shorter than the 64-byte header is a Failure.
uint32_t getStringsCount(const DexBytes& file);

// Reads string_ids_off, then the first `count` strings in identifier order,
// each through getStringByteArr. A string read for the first time that may
// hold a signature goes to CheckProtect, then to BytesToString; one that
// starts inside the bytes of a string read before (a repeated offset, or an
// offset inside another string) is answered from what suffixMatches knows of
// them, through appendProtectorFinding and appendAdFinding. Either way a
// string appends what the two matchers would append for its bytes. A file
// that loses pages while it is read (DexBytes::requireIntact) fails before
// the next finding is appended, or at the end.
void getStrings(const DexBytes& file, uint32_t count);

// The unsigned 32-bit value of four little-endian bytes.
uint32_t getAddress(const uint8_t* fourBytes);

// The bytes of the string data item at `offset`: after its ULEB128 length
// prefix (one to five bytes), up to and without the first zero byte.
std::span<const uint8_t> getStringByteArr(const DexBytes& file, uint64_t offset);

// The same; a string that starts inside one of the `known` runs ends where
// that run ends, which is not looked for again.
std::span<const uint8_t> getStringByteArr(const DexBytes& file, uint64_t offset,
                                          const KnownRuns& known);
