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

// A verdict on the archive's records: where the file changed while they were
// read, that is the failure, not what the vanished bytes looked like.
[[noreturn]] void damaged(const MappedFile& file, const std::string& reason) {
  file.requireIntact();
  fail(kStep, file.path(), reason);
}

// Position of the end-of-central-directory record. Of the signatures within
// the largest comment's reach of the end, the end record is the last one
// whose comment length ends exactly at the end of the file; where none does,
// the last signature. A fake record inside a comment thus can't hide the
// archive's own.
size_t findEndRecord(const MappedFile& file) {
  const uint8_t* data = file.data();
  const size_t size = file.size();
  if (size < kEndSize) damaged(file, "not a ZIP archive (no end-of-central-directory record)");
  const size_t lowest = size - kEndSize > kMaxCommentSize ? size - kEndSize - kMaxCommentSize : 0;
  size_t lastSignature = SIZE_MAX;
  for (size_t pos = size - kEndSize + 1; pos-- > lowest;) {
    if (data[pos] != 0x50 || readLe32(data + pos) != kEndSignature) continue;
    if (pos + kEndSize + readLe16(data + pos + 20) == size) return pos;
    if (lastSignature == SIZE_MAX) lastSignature = pos;
  }
  if (lastSignature != SIZE_MAX) return lastSignature;
  damaged(file, "not a ZIP archive (no end-of-central-directory record)");
}

// Replaces the 0xFFFFFFFF fields of a central record with the values of its
// ZIP64 extra field, read inside [extra, extraEnd).
void applyZip64Extra(ZipEntry& entry, const uint8_t* extra, const uint8_t* extraEnd,
                     bool bigUncompressed, bool bigCompressed, bool bigOffset,
                     const MappedFile& file) {
  while (extraEnd - extra >= 4) {
    const uint16_t id = readLe16(extra);
    const uint16_t length = readLe16(extra + 2);
    const uint8_t* body = extra + 4;
    if (length > extraEnd - body) break;
    if (id == kZip64ExtraId) {
      const uint8_t* p = body;
      const uint8_t* end = body + length;
      auto next = [&](uint64_t& field) {
        if (end - p < 8) damaged(file, "damaged ZIP64 extra field of '" + entry.name + "'");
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

std::string decodeName(const uint8_t* p, size_t length, uint16_t flags, const MappedFile& file) {
  // A name ends at its first zero byte; only the bytes before it are decoded.
  std::string_view raw(reinterpret_cast<const char*>(p), length);
  raw = raw.substr(0, raw.find('\0'));
  std::string name;
  if (flags & kUtf8NameFlag) {
    if (!isStrictUtf8(p, p + raw.size())) damaged(file, "entry name is not valid UTF-8");
    name.assign(raw);
  } else {
    name = cp437ToUtf8(raw);
  }
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

}  // namespace

ZipArchive::ZipArchive(const std::string& path) : file_(path, kStep) {
  readCentralDirectory();
}

ZipArchive::ZipArchive(int folderFd, const std::string& name, const std::string& path)
    : file_(folderFd, name, path, kStep) {
  readCentralDirectory();
}

void ZipArchive::readCentralDirectory() {
  const uint8_t* data = file_.data();

  const size_t endPos = findEndRecord(file_);
  uint64_t cdSize = readLe32(data + endPos + 12);
  uint64_t cdOffset = readLe32(data + endPos + 16);
  // The count of records: the 16-bit count wraps past 65,535 in archives
  // written without ZIP64 records, so only its low 16 bits are compared.
  uint64_t count = readLe16(data + endPos + 10);
  uint64_t countMask = 0xFFFF;
  size_t cdEnd = endPos;

  // A ZIP64 locator right before the end record points to the ZIP64 end
  // record, whose count and central-directory size and offset take
  // precedence.
  if (endPos >= kEnd64LocatorSize &&
      readLe32(data + endPos - kEnd64LocatorSize) == kEnd64LocatorSignature) {
    const uint64_t end64Pos = readLe64(data + endPos - kEnd64LocatorSize + 8);
    if (end64Pos <= endPos - kEnd64LocatorSize &&
        endPos - kEnd64LocatorSize - end64Pos >= kEnd64Size &&
        readLe32(data + end64Pos) == kEnd64Signature) {
      count = readLe64(data + end64Pos + 32);
      countMask = UINT64_MAX;
      cdSize = readLe64(data + end64Pos + 40);
      cdOffset = readLe64(data + end64Pos + 48);
      cdEnd = static_cast<size_t>(end64Pos);
    }
  }

  // The central directory ends where the end record starts; where it starts
  // follows from its size. Its recorded offset differs from that position by
  // the bytes prepended to the archive, which shift every local header too.
  if (cdSize > cdEnd) damaged(file_, "central directory larger than the archive");
  const size_t cdStart = cdEnd - static_cast<size_t>(cdSize);
  if (cdOffset > static_cast<uint64_t>(INT64_MAX)) damaged(file_, "bad central directory offset");
  shift_ = static_cast<int64_t>(cdStart) - static_cast<int64_t>(cdOffset);

  const uint8_t* p = data + cdStart;
  const uint8_t* const end = data + cdEnd;
  entries_.reserve(static_cast<size_t>(cdSize / kCentralSize));
  while (p < end) {
    if (static_cast<size_t>(end - p) < kCentralSize || readLe32(p) != kCentralSignature) {
      damaged(file_,
              "damaged central directory (bad record at offset " + std::to_string(p - data) + ")");
    }
    const size_t nameLength = readLe16(p + 28);
    const size_t extraLength = readLe16(p + 30);
    const size_t commentLength = readLe16(p + 32);
    if (static_cast<size_t>(end - p) - kCentralSize < nameLength + extraLength + commentLength) {
      damaged(file_, "damaged central directory (record runs past its end)");
    }
    ZipEntry entry;
    entry.flags = readLe16(p + 8);
    entry.method = readLe16(p + 10);
    entry.crc32 = readLe32(p + 16);
    entry.compressedSize = readLe32(p + 20);
    entry.uncompressedSize = readLe32(p + 24);
    entry.localHeaderOffset = readLe32(p + 42);
    entry.name = decodeName(p + kCentralSize, nameLength, entry.flags, file_);
    const bool bigCompressed = entry.compressedSize == 0xFFFFFFFF;
    const bool bigUncompressed = entry.uncompressedSize == 0xFFFFFFFF;
    const bool bigOffset = entry.localHeaderOffset == 0xFFFFFFFF;
    if (bigCompressed || bigUncompressed || bigOffset) {
      const uint8_t* extra = p + kCentralSize + nameLength;
      applyZip64Extra(entry, extra, extra + extraLength, bigUncompressed, bigCompressed, bigOffset,
                      file_);
    }
    entries_.push_back(std::move(entry));
    p += kCentralSize + nameLength + extraLength + commentLength;
  }
  if ((entries_.size() & countMask) != count) {
    damaged(file_, "damaged central directory (the end record counts " + std::to_string(count) +
                       " records, it holds " + std::to_string(entries_.size()) + ")");
  }
  // Names and fields read from a vanished page were zeros.
  file_.requireIntact();
}
