// SPDX-License-Identifier: MIT
// The ZIP reader: entry names in central-directory order and the unpacked,
// CRC-checked bytes of one entry. The archive is mapped read-only and every
// record is parsed inside [data, data + size): a size, offset, count or name
// length that the file can't back is a Failure, never a read out of bounds.
// An archive that another program cuts short while it is read is a Failure
// saying that the file changed, never a crash and never data taken as good.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/folder.h"
#include "base/mapped_file.h"
#include "base/written_file.h"

struct ZipEntry {
  std::string name;  // decoded as UTF-8, cut at its first NUL, '\\' turned into '/'
  uint16_t flags = 0;
  uint16_t method = 0;
  uint32_t crc32 = 0;
  uint64_t compressedSize = 0;
  uint64_t uncompressedSize = 0;
  uint64_t localHeaderOffset = 0;  // as the record states it
};

class ZipArchive {
 public:
  // Opens `path` and reads its central directory; throws a Failure when it
  // isn't a ZIP archive or its central directory is damaged: among them an
  // end record whose count of records differs from what its directory holds
  // (modulo 65,536 for the 16-bit count, exactly for the ZIP64 one), and a
  // central record with a size or offset of 0xFFFFFFFF whose ZIP64 extra
  // field does not hold its value. The central directory's stated offset is
  // not checked here: only the local headers need it.
  explicit ZipArchive(const std::string& path);
  // The same for the archive `name` of `folder`, named `path` in failures.
  ZipArchive(const Folder& folder, const std::string& name, const std::string& path);

  const std::string& path() const { return file_.path(); }
  // One entry per central-directory record, in central-directory order.
  const std::vector<ZipEntry>& entries() const { return entries_; }

  // Writes the unpacked bytes of `entry` to the empty file `out` (`outPath`
  // names it in failures) and checks the
  // size and the CRC-32 its central record states. Stored, deflate, bzip2 and
  // LZMA entries are unpacked; an encrypted entry, another method, data that
  // runs past the file, a missing local header or an archive that changed
  // since it was opened is a Failure. So is an entry whose local record
  // (header, name, extra field and data) overlaps another entry's or the
  // central directory: one that shares its local header with another
  // record, or reaches past the next local header that a record states, or
  // into the central directory. `entry` is one of entries().
  void unpack(const ZipEntry& entry, const WrittenFile& out, const std::string& outPath) const;

 private:
  void readCentralDirectory();
  void placeRecords(size_t centralDirectoryStart);
  // Where the local header of `entry` lies in the file (before it where
  // negative); none where the central directory's stated offset is out of
  // range or the sum overflows.
  std::optional<int64_t> localHeaderPosition(const ZipEntry& entry) const;

  MappedFile file_;
  std::vector<ZipEntry> entries_;
  // Added to every local-header offset: the number of bytes found before the
  // archive proper (data prepended to a ZIP file shifts all its offsets).
  // None where the stated central-directory offset lies beyond any file.
  std::optional<int64_t> shift_;
  // Where each entry's local record lies among the others, in entry order.
  struct RecordPlace {
    // The position its record may not pass: the next local header that any
    // record states, else the start of the central directory; its own
    // header's position where another record states the same header.
    uint64_t limit = 0;
    // The entry whose header comes right before its own, or kFirst.
    size_t previous = kFirst;
  };
  static constexpr size_t kFirst = SIZE_MAX;
  std::vector<RecordPlace> places_;
  uint64_t directoryStart_ = 0;  // where the central directory starts in the file
};
