// SPDX-License-Identifier: MIT
// Reading the string table of a dex file: only the header's string_ids_size
// (offset 56) and string_ids_off (offset 60), the string identifier list and
// the string data items are read, every read checked against the file's
// size. Nothing else of the header (magic, checksum) is looked at.
#pragma once

#include <cstdint>
#include <span>

#include "base/mapped_file.h"
#include "base/scratch_list.h"

// Appends the two header lines of the dex scan, then reads every scratch dex
// file on the list, in list order, handing each string to the matchers.
void CheckDex(const ScratchList& scratch);

// string_ids_size; a file shorter than the 64-byte header is a Failure.
uint32_t getStringsCount(const MappedFile& file);

// Reads string_ids_off, then the first `count` strings in identifier order,
// and hands each to CheckProtect, then to BytesToString. A file that loses
// pages while it is read (MappedFile::requireIntact) fails before the next
// finding is appended, or at the end.
void getStrings(const MappedFile& file, uint32_t count);

// The unsigned 32-bit value of four little-endian bytes.
uint32_t getAddress(const uint8_t* fourBytes);

// The bytes of the string data item at `offset`: after its ULEB128 length
// prefix (one to five bytes), up to and without the first zero byte.
std::span<const uint8_t> getStringByteArr(const MappedFile& file, uint64_t offset);
