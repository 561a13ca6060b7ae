// SPDX-License-Identifier: MIT
// The layouts of the ZIP records that the reader decodes: each record's
// signature, its fixed size and its fields, named as the ZIP format names
// them, at their offsets. Variable parts (names, extra fields, comments)
// follow the fixed part.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/byte_reader.h"

// End of central directory record; the archive comment follows it.
struct EndOfCentralDirectory {
  static constexpr uint32_t kMagic = 0x06054b50;
  static constexpr size_t kSize = 22;
  static constexpr LeField<0, uint32_t> kSignature{};
  static constexpr LeField<10, uint16_t> kTotalEntries{};
  static constexpr LeField<12, uint32_t> kCentralDirectorySize{};
  static constexpr LeField<16, uint32_t> kCentralDirectoryOffset{};
  static constexpr LeField<20, uint16_t> kCommentLength{};
};

// ZIP64 end of central directory record, without its extensible data.
struct Zip64EndOfCentralDirectory {
  static constexpr uint32_t kMagic = 0x06064b50;
  static constexpr size_t kSize = 56;
  static constexpr LeField<0, uint32_t> kSignature{};
  static constexpr LeField<32, uint64_t> kTotalEntries{};
  static constexpr LeField<40, uint64_t> kCentralDirectorySize{};
  static constexpr LeField<48, uint64_t> kCentralDirectoryOffset{};
};

// ZIP64 end of central directory locator, right before the end record.
struct Zip64Locator {
  static constexpr uint32_t kMagic = 0x07064b50;
  static constexpr size_t kSize = 20;
  static constexpr LeField<0, uint32_t> kSignature{};
  static constexpr LeField<8, uint64_t> kZip64EndOffset{};
};

// Central directory file header; the name, extra field and comment follow.
struct CentralFileHeader {
  static constexpr uint32_t kMagic = 0x02014b50;
  static constexpr size_t kSize = 46;
  static constexpr LeField<0, uint32_t> kSignature{};
  static constexpr LeField<8, uint16_t> kFlags{};
  static constexpr LeField<10, uint16_t> kMethod{};
  static constexpr LeField<16, uint32_t> kCrc32{};
  static constexpr LeField<20, uint32_t> kCompressedSize{};
  static constexpr LeField<24, uint32_t> kUncompressedSize{};
  static constexpr LeField<28, uint16_t> kNameLength{};
  static constexpr LeField<30, uint16_t> kExtraLength{};
  static constexpr LeField<32, uint16_t> kCommentLength{};
  static constexpr LeField<42, uint32_t> kLocalHeaderOffset{};
};

// Local file header; the name and extra field follow, then the entry's data.
struct LocalFileHeader {
  static constexpr uint32_t kMagic = 0x04034b50;
  static constexpr size_t kSize = 30;
  static constexpr LeField<0, uint32_t> kSignature{};
  static constexpr LeField<26, uint16_t> kNameLength{};
  static constexpr LeField<28, uint16_t> kExtraLength{};
};

// A 32-bit size or offset of this value is held in the ZIP64 extra field.
constexpr uint32_t kZip64Marker = 0xFFFFFFFF;
// The ZIP64 extended information extra field: its header ID, then 8-byte
// values for the marked fields, in this order: uncompressed size,
// compressed size, local header offset.
constexpr uint16_t kZip64ExtraId = 0x0001;
