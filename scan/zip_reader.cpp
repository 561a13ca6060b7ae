// SPDX-License-Identifier: MIT
// Reading a ZIP archive's end records and central directory into its list of
// entries: finding the end record, the ZIP64 end record it may lead to, then
// one central record after the other, each with its ZIP64 values.
#include "scan/zip_reader.h"

#include <algorithm>
#include <optional>

#include "base/byte_reader.h"
#include "base/failure.h"
#include "base/utf8.h"
#include "scan/cp437.h"
#include "scan/zip_format.h"

namespace {

constexpr const char* kStep = "open archive";
constexpr size_t kMaxCommentSize = 0xFFFF;
constexpr uint16_t kUtf8NameFlag = 1 << 11;

// What the end records state about the central directory.
struct DirectoryBounds {
  // The count of records: the 16-bit count wraps past 65,535 in archives
  // written without ZIP64 records, so only its low 16 bits are compared.
  uint64_t count = 0;
  uint64_t countMask = 0xFFFF;
  uint64_t size = 0;
  uint64_t statedOffset = 0;
  size_t end = 0;  // the position of the first end record, where the directory ends
};

// A verdict on the archive's records.
[[noreturn]] void damaged(const MappedFile& file, const std::string& reason,
                          FailureKind kind = FailureKind::Damaged) {
  failUnlessChanged(file, kStep, file.path(), reason, kind);
}

// The record of `Layout` at `pos`, where the bytes before `limit` hold all
// of it and it starts with its signature.
template <typename Layout>
std::optional<Record<Layout>> recordAt(const MappedFile& file, uint64_t pos, size_t limit) {
  if (pos > limit) return std::nullopt;
  ByteReader bytes(file.data() + pos, file.data() + limit);
  Record<Layout> record;
  if (!record.getFrom(&bytes) || record.get(Layout::kSignature) != Layout::kMagic) {
    return std::nullopt;
  }
  return record;
}

// Position of the end-of-central-directory record. Of the signatures within
// the largest comment's reach of the end, the end record is the last one
// whose comment length ends exactly at the end of the file; where none does,
// the last signature. A fake record inside a comment thus can't hide the
// archive's own.
size_t findEndRecord(const MappedFile& file) {
  const size_t size = file.size();
  constexpr size_t kEndSize = EndOfCentralDirectory::kSize;
  if (size < kEndSize)
    damaged(file, "not a ZIP archive (no end-of-central-directory record)", FailureKind::NotZip);
  const size_t lowest = size - kEndSize > kMaxCommentSize ? size - kEndSize - kMaxCommentSize : 0;
  size_t lastSignature = SIZE_MAX;
  for (size_t pos = size - kEndSize + 1; pos-- > lowest;) {
    if (file.data()[pos] != 'P') continue;  // a quick test before the whole signature
    const auto end = recordAt<EndOfCentralDirectory>(file, pos, size);
    if (!end) continue;
    if (pos + kEndSize + end->get(EndOfCentralDirectory::kCommentLength) == size) return pos;
    if (lastSignature == SIZE_MAX) lastSignature = pos;
  }
  if (lastSignature != SIZE_MAX) return lastSignature;
  damaged(file, "not a ZIP archive (no end-of-central-directory record)", FailureKind::NotZip);
}

DirectoryBounds readEndRecord(const MappedFile& file, size_t endPos) {
  const Record<EndOfCentralDirectory> end =
      *recordAt<EndOfCentralDirectory>(file, endPos, file.size());
  DirectoryBounds bounds;
  bounds.count = end.get(EndOfCentralDirectory::kTotalEntries);
  bounds.size = end.get(EndOfCentralDirectory::kCentralDirectorySize);
  bounds.statedOffset = end.get(EndOfCentralDirectory::kCentralDirectoryOffset);
  bounds.end = endPos;
  return bounds;
}

// Position of the ZIP64 end record that the locator at `locatorPos` states
// at `statedPos`: there or, where bytes prepended to the archive moved it,
// right before the locator.
std::optional<size_t> findZip64End(const MappedFile& file, size_t locatorPos, uint64_t statedPos) {
  using End64 = Zip64EndOfCentralDirectory;
  if (recordAt<End64>(file, statedPos, locatorPos)) return static_cast<size_t>(statedPos);
  if (locatorPos >= End64::kSize && recordAt<End64>(file, locatorPos - End64::kSize, locatorPos)) {
    return locatorPos - End64::kSize;
  }
  return std::nullopt;
}

// A ZIP64 locator right before the end record leads to the ZIP64 end
// record, whose count and central-directory size and offset take
// precedence; where it leads to none, the end record's stand.
void readZip64End(const MappedFile& file, size_t endPos, DirectoryBounds& bounds) {
  using End64 = Zip64EndOfCentralDirectory;
  if (endPos < Zip64Locator::kSize) return;
  const size_t locatorPos = endPos - Zip64Locator::kSize;
  const auto locator = recordAt<Zip64Locator>(file, locatorPos, endPos);
  if (!locator) return;
  const auto end64Pos = findZip64End(file, locatorPos, locator->get(Zip64Locator::kZip64EndOffset));
  if (!end64Pos) return;
  const Record<End64> end64 = *recordAt<End64>(file, *end64Pos, locatorPos);
  bounds.count = end64.get(End64::kTotalEntries);
  bounds.countMask = UINT64_MAX;
  bounds.size = end64.get(End64::kCentralDirectorySize);
  bounds.statedOffset = end64.get(End64::kCentralDirectoryOffset);
  bounds.end = *end64Pos;
}

// The body of the ZIP64 extra field among a record's extra fields. A field
// that runs past the extra area ends the search.
std::optional<ByteReader> findZip64Extra(ByteReader extra) {
  uint16_t id = 0, length = 0;
  ByteReader body;
  while (extra.getLe16(&id) && extra.getLe16(&length) && extra.getBytes(length, &body)) {
    if (id == kZip64ExtraId) return body;
  }
  return std::nullopt;
}

// Replaces the fields of a central record that hold kZip64Marker with the
// values of its ZIP64 extra field. A marked field without its value means
// the central directory is damaged, whatever the entry.
void applyZip64Extra(ZipEntry& entry, ByteReader extra, const MappedFile& file) {
  uint64_t* const fields[] = {&entry.uncompressedSize, &entry.compressedSize,
                              &entry.localHeaderOffset};
  if (std::none_of(std::begin(fields), std::end(fields),
                   [](const uint64_t* f) { return *f == kZip64Marker; })) {
    return;
  }
  std::optional<ByteReader> values = findZip64Extra(extra);
  if (!values) {
    damaged(file, "damaged central directory (no ZIP64 extra field in the record of '" +
                      entry.name + "')");
  }
  for (uint64_t* field : fields) {
    if (*field == kZip64Marker && !values->getLe64(field)) {
      damaged(file, "damaged ZIP64 extra field of '" + entry.name + "'");
    }
  }
}

std::string decodeName(ByteReader bytes, uint16_t flags, const MappedFile& file) {
  // A name ends at its first zero byte; only the bytes before it are decoded.
  std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  raw = raw.substr(0, raw.find('\0'));
  std::string name;
  if (flags & kUtf8NameFlag) {
    if (!isStrictUtf8(bytes.data(), bytes.data() + raw.size())) {
      damaged(file, "entry name is not valid UTF-8");
    }
    name.assign(raw);
  } else {
    name = cp437ToUtf8(raw);
  }
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

// Takes one central record off the front of `records`: its fixed part, its
// name, extra field and comment.
ZipEntry readCentralRecord(const MappedFile& file, ByteReader& records) {
  using Header = CentralFileHeader;
  const size_t at = static_cast<size_t>(records.data() - file.data());
  Record<Header> header;
  if (!header.getFrom(&records) || header.get(Header::kSignature) != Header::kMagic) {
    damaged(file, "damaged central directory (bad record at offset " + std::to_string(at) + ")");
  }
  ByteReader name, extra;
  if (!records.getBytes(header.get(Header::kNameLength), &name) ||
      !records.getBytes(header.get(Header::kExtraLength), &extra) ||
      !records.skip(header.get(Header::kCommentLength))) {
    damaged(file, "damaged central directory (record runs past its end)");
  }
  ZipEntry entry;
  entry.flags = header.get(Header::kFlags);
  entry.method = header.get(Header::kMethod);
  entry.crc32 = header.get(Header::kCrc32);
  entry.compressedSize = header.get(Header::kCompressedSize);
  entry.uncompressedSize = header.get(Header::kUncompressedSize);
  entry.localHeaderOffset = header.get(Header::kLocalHeaderOffset);
  entry.name = decodeName(name, entry.flags, file);
  applyZip64Extra(entry, extra, file);
  return entry;
}

}  // namespace

ZipArchive::ZipArchive(const std::string& path) : file_(path, kStep) {
  readCentralDirectory();
}

ZipArchive::ZipArchive(const Folder& folder, const std::string& name, const std::string& path)
    : file_(folder, name, path, kStep) {
  readCentralDirectory();
}

void ZipArchive::readCentralDirectory() {
  const size_t endPos = findEndRecord(file_);
  DirectoryBounds directory = readEndRecord(file_, endPos);
  readZip64End(file_, endPos, directory);

  // The central directory ends where the end records start; where it starts
  // follows from its size. Its stated offset differs from that position by
  // the bytes prepended to the archive, which shift every local header too;
  // a stated offset beyond any file's reach leaves no local header to find.
  if (directory.size > directory.end) damaged(file_, "central directory larger than the archive");
  const size_t cdStart = directory.end - static_cast<size_t>(directory.size);
  shift_.reset();
  if (directory.statedOffset <= static_cast<uint64_t>(INT64_MAX)) {
    shift_ = static_cast<int64_t>(cdStart) - static_cast<int64_t>(directory.statedOffset);
  }

  ByteReader records(file_.data() + cdStart, file_.data() + directory.end);
  entries_.reserve(static_cast<size_t>(directory.size / CentralFileHeader::kSize));
  while (!records.empty()) entries_.push_back(readCentralRecord(file_, records));
  if ((entries_.size() & directory.countMask) != directory.count) {
    damaged(file_, "damaged central directory (the end record counts " +
                       std::to_string(directory.count) + " records, it holds " +
                       std::to_string(entries_.size()) + ")");
  }
  placeRecords(cdStart);
  // Names and fields read from a vanished page were zeros.
  file_.requireIntact();
}

std::optional<int64_t> ZipArchive::localHeaderPosition(const ZipEntry& entry) const {
  int64_t position = 0;
  if (!shift_ || entry.localHeaderOffset > static_cast<uint64_t>(INT64_MAX) ||
      __builtin_add_overflow(static_cast<int64_t>(entry.localHeaderOffset), *shift_, &position)) {
    return std::nullopt;
  }
  return position;
}

// Local records lie one after the other before the central directory, so
// each may reach at most to the next header that a record states, and must
// start where the one before it has ended (unpack() reads that one's header
// to know). Two records stating the same header share it: neither may have
// it.
void ZipArchive::placeRecords(size_t centralDirectoryStart) {
  directoryStart_ = centralDirectoryStart;
  places_.assign(entries_.size(), RecordPlace{centralDirectoryStart, kFirst});
  std::vector<std::pair<uint64_t, size_t>> starts;  // header position, entry index
  starts.reserve(entries_.size());
  for (size_t i = 0; i < entries_.size(); ++i) {
    const std::optional<int64_t> position = localHeaderPosition(entries_[i]);
    if (position && *position >= 0 && static_cast<uint64_t>(*position) < centralDirectoryStart) {
      starts.emplace_back(static_cast<uint64_t>(*position), i);
    }
  }
  std::sort(starts.begin(), starts.end());
  for (size_t k = 0; k < starts.size(); ++k) {
    const auto [position, index] = starts[k];
    const bool shared = (k > 0 && starts[k - 1].first == position) ||
                        (k + 1 < starts.size() && starts[k + 1].first == position);
    RecordPlace& place = places_[index];
    if (shared) {
      place.limit = position;
    } else if (k + 1 < starts.size()) {
      place.limit = starts[k + 1].first;
    }
    if (k > 0) place.previous = starts[k - 1].second;
  }
}
