// SPDX-License-Identifier: MIT
// Reading a ZIP archive's end record and central directory.
#include "scan/zip_reader.h"

#include <algorithm>

#include "base/failure.h"
#include "base/little_endian.h"
#include "base/utf8.h"
#include "scan/cp437.h"

namespace {

constexpr const char* kStep = "open archive";

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kEnd64Signature = 0x06064b50;
constexpr uint32_t kEnd64LocatorSignature = 0x07064b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr size_t kEndSize = 22;
constexpr size_t kEnd64Size = 56;
constexpr size_t kEnd64LocatorSize = 20;
constexpr size_t kCentralSize = 46;
constexpr size_t kMaxCommentSize = 0xFFFF;
constexpr uint16_t kUtf8NameFlag = 1 << 11;
constexpr uint16_t kZip64ExtraId = 0x0001;

// Position of the end-of-central-directory record: the last signature found
// scanning back from the end over at most the largest archive comment.
size_t findEndRecord(const uint8_t* data, size_t size, const std::string& path) {
  if (size < kEndSize) fail(kStep, path, "not a ZIP archive (no end-of-central-directory record)");
  const size_t lowest = size - kEndSize > kMaxCommentSize ? size - kEndSize - kMaxCommentSize : 0;
  for (size_t pos = size - kEndSize + 1; pos-- > lowest;) {
    if (data[pos] == 0x50 && readLe32(data + pos) == kEndSignature) return pos;
  }
  fail(kStep, path, "not a ZIP archive (no end-of-central-directory record)");
}

// Replaces the 0xFFFFFFFF fields of a central record with the values of its
// ZIP64 extra field, read inside [extra, extraEnd).
void applyZip64Extra(ZipEntry& entry, const uint8_t* extra, const uint8_t* extraEnd,
                     bool bigUncompressed, bool bigCompressed, bool bigOffset,
                     const std::string& path) {
  while (extraEnd - extra >= 4) {
    const uint16_t id = readLe16(extra);
    const uint16_t length = readLe16(extra + 2);
    const uint8_t* body = extra + 4;
    if (length > extraEnd - body) break;
    if (id == kZip64ExtraId) {
      const uint8_t* p = body;
      const uint8_t* end = body + length;
      auto next = [&](uint64_t& field) {
        if (end - p < 8) fail(kStep, path, "damaged ZIP64 extra field of '" + entry.name + "'");
        field = readLe64(p);
        p += 8;
      };
      if (bigUncompressed) next(entry.uncompressedSize);
      if (bigCompressed) next(entry.compressedSize);
      if (bigOffset) next(entry.localHeaderOffset);
      return;
    }
    extra = body + length;
  }
}

std::string decodeName(const uint8_t* p, size_t length, uint16_t flags, const std::string& path) {
  const std::string_view raw(reinterpret_cast<const char*>(p), length);
  std::string name;
  if (flags & kUtf8NameFlag) {
    if (!isStrictUtf8(p, p + length)) fail(kStep, path, "entry name is not valid UTF-8");
    name.assign(raw);
  } else {
    name = cp437ToUtf8(raw);
  }
  if (const size_t nul = name.find('\0'); nul != std::string::npos) name.resize(nul);
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

}  // namespace

ZipArchive::ZipArchive(const std::string& path) : file_(path, kStep) {
  readCentralDirectory();
}

void ZipArchive::readCentralDirectory() {
  const uint8_t* data = file_.data();
  const size_t size = file_.size();
  const std::string& path = file_.path();

  const size_t endPos = findEndRecord(data, size, path);
  uint64_t cdSize = readLe32(data + endPos + 12);
  uint64_t cdOffset = readLe32(data + endPos + 16);
  size_t cdEnd = endPos;

  // A ZIP64 locator right before the end record points to the ZIP64 end
  // record, whose central-directory size and offset take precedence.
  if (endPos >= kEnd64LocatorSize &&
      readLe32(data + endPos - kEnd64LocatorSize) == kEnd64LocatorSignature) {
    const uint64_t end64Pos = readLe64(data + endPos - kEnd64LocatorSize + 8);
    if (end64Pos <= endPos - kEnd64LocatorSize &&
        endPos - kEnd64LocatorSize - end64Pos >= kEnd64Size &&
        readLe32(data + end64Pos) == kEnd64Signature) {
      cdSize = readLe64(data + end64Pos + 40);
      cdOffset = readLe64(data + end64Pos + 48);
      cdEnd = static_cast<size_t>(end64Pos);
    }
  }

  // The central directory ends where the end record starts; where it starts
  // follows from its size. Its recorded offset differs from that position by
  // the bytes prepended to the archive, which shift every local header too.
  if (cdSize > cdEnd) fail(kStep, path, "central directory larger than the archive");
  const size_t cdStart = cdEnd - static_cast<size_t>(cdSize);
  if (cdOffset > static_cast<uint64_t>(INT64_MAX))
    fail(kStep, path, "bad central directory offset");
  shift_ = static_cast<int64_t>(cdStart) - static_cast<int64_t>(cdOffset);

  const uint8_t* p = data + cdStart;
  const uint8_t* const end = data + cdEnd;
  entries_.reserve(static_cast<size_t>(cdSize / kCentralSize));
  while (p < end) {
    if (static_cast<size_t>(end - p) < kCentralSize || readLe32(p) != kCentralSignature) {
      fail(kStep, path,
           "damaged central directory (bad record at offset " + std::to_string(p - data) + ")");
    }
    const size_t nameLength = readLe16(p + 28);
    const size_t extraLength = readLe16(p + 30);
    const size_t commentLength = readLe16(p + 32);
    if (static_cast<size_t>(end - p) - kCentralSize < nameLength + extraLength + commentLength) {
      fail(kStep, path, "damaged central directory (record runs past its end)");
    }
    ZipEntry entry;
    entry.flags = readLe16(p + 8);
    entry.method = readLe16(p + 10);
    entry.crc32 = readLe32(p + 16);
    entry.compressedSize = readLe32(p + 20);
    entry.uncompressedSize = readLe32(p + 24);
    entry.localHeaderOffset = readLe32(p + 42);
    entry.name = decodeName(p + kCentralSize, nameLength, entry.flags, path);
    const bool bigCompressed = entry.compressedSize == 0xFFFFFFFF;
    const bool bigUncompressed = entry.uncompressedSize == 0xFFFFFFFF;
    const bool bigOffset = entry.localHeaderOffset == 0xFFFFFFFF;
    if (bigCompressed || bigUncompressed || bigOffset) {
      const uint8_t* extra = p + kCentralSize + nameLength;
      applyZip64Extra(entry, extra, extra + extraLength, bigUncompressed, bigCompressed, bigOffset,
                      path);
    }
    entries_.push_back(std::move(entry));
    p += kCentralSize + nameLength + extraLength + commentLength;
  }
}
