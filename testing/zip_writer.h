// SPDX-License-Identifier: MIT
// Test fixture: writes ZIP archives, including records that no ordinary tool
// writes (duplicate names, wrong CRCs or sizes, the encrypted flag on plain
// data, unknown methods, raw name bytes, ZIP64 records, records that claim a
// ZIP64 value they don't carry, end records that point where nothing is).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct ZipFixtureEntry {
  ZipFixtureEntry(std::string entryName, std::string content, uint16_t entryMethod = 8,
                  uint16_t entryFlags = 0)
      : name(std::move(entryName)),
        data(std::move(content)),
        method(entryMethod),
        flags(entryFlags) {}

  std::string name;     // the raw name bytes of both headers
  std::string data;     // the unpacked content
  uint16_t method = 8;  // 0, 8, 12 and 14 are compressed as such; others store `data` as is
  uint16_t flags = 0;   // general-purpose flags of both headers
  std::optional<uint32_t> crc32;             // stated instead of the real CRC
  std::optional<uint64_t> uncompressedSize;  // stated instead of the real size
  bool zip64 = false;  // sizes and offset as 0xFFFFFFFF plus a ZIP64 extra field
  // Fields of the central record written as 0xFFFFFFFF (kZip64Uncompressed,
  // kZip64Compressed, kZip64Offset), with no ZIP64 extra field of their own.
  uint8_t maxedFields = 0;
  std::optional<std::string> centralExtra;  // the central record's extra field, as is
  // Compressed bytes written as they are instead of packing `data`; crc32
  // and uncompressedSize then state what they unpack to.
  std::optional<std::string> packed;
  bool lzmaEndMarker = true;  // LZMA: end the stream with an end marker (sets flag bit 1)
  bool badLocalSignature = false;
  // The local header offset that the central record states; the entry then
  // has no local header and data of its own (its record points at another
  // entry's header, or into another entry's data).
  std::optional<uint64_t> statedLocalOffset;
  // The compressed size that the central record states instead of the real one.
  std::optional<uint64_t> statedCompressedSize;
};

constexpr uint8_t kZip64Uncompressed = 1, kZip64Compressed = 2, kZip64Offset = 4;

struct ZipFixtureOptions {
  std::string prepended;  // bytes before the archive proper
  std::string comment;    // archive comment after the end record
  bool zip64End = false;  // write a ZIP64 end record and locator too
  // The count of records the end record states (the ZIP64 end record's where
  // one is written) instead of the real one.
  std::optional<uint64_t> statedCount;
  // The central directory's offset that the end record (the ZIP64 end
  // record's where one is written) states instead of the real one.
  std::optional<uint64_t> statedCdOffset;
  // With zip64End: the ZIP64 end record's offset that the locator states
  // instead of the real one, and the ZIP64 end record's extensible data.
  std::optional<uint64_t> statedEnd64Offset;
  std::string end64Extensible;
};

// The archive's bytes.
std::string buildZip(const std::vector<ZipFixtureEntry>& entries,
                     const ZipFixtureOptions& options = {});

// Raw deflate, bzip2 and ZIP-LZMA encodings of `data`.
std::string deflateBytes(const std::string& data);
std::string bzip2Bytes(const std::string& data);
std::string zipLzmaBytes(const std::string& data, bool endMarker);
// ZIP-LZMA of `size` zero bytes, made with a small dictionary but with
// properties that claim `claimedDictionary` bytes; with an end marker.
std::string zipLzmaOfZeros(uint64_t size, uint32_t claimedDictionary);
uint32_t crc32OfZeros(uint64_t size);
// A ZIP64 extra field holding `values`.
std::string zip64ExtraField(const std::vector<uint64_t>& values);

// Writes `bytes` to `path`, replacing it; throws on failure.
void writeBytes(const std::string& path, const std::string& bytes);
std::string readBytes(const std::string& path);
