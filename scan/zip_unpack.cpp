// SPDX-License-Identifier: MIT
// Unpacking one ZIP entry into a file: the local header, the four supported
// methods (stored, deflate, bzip2, LZMA) and the size and CRC-32 checks.
// The archive's bytes are read only by code of this program or of a codec,
// never handed to a system call, so that a page that vanishes while it is
// read (the archive was cut short) reads as zeros and every verdict on the
// data first asks the mapping whether it is still whole.
#include <bzlib.h>
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <lzma.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "base/byte_reader.h"
#include "base/failure.h"
#include "scan/zip_format.h"
#include "scan/zip_reader.h"

namespace {

constexpr const char* kStep = "unpack entry";
constexpr uint16_t kEncryptedFlag = 1 << 0;
constexpr uint16_t kLzmaEndMarkerFlag = 1 << 1;
constexpr uint16_t kStored = 0, kDeflate = 8, kBzip2 = 12, kLzma = 14;
// Deflate can't expand data by more than 1032:1; a larger claim is a lie.
constexpr uint64_t kMaxDeflateRatio = 1032;
constexpr size_t kChunkSize = 256 * 1024;
// Deflate entries up to this size are inflated whole with libdeflate, larger
// ones stream through ISA-L's inflater in chunks, so that memory stays
// bounded whatever an entry unpacks to. Measured on dex-like data: whole
// inflating is faster for entries of 1 MiB, even at 4 MiB, and streaming
// faster from 16 MiB on, where the whole buffer no longer fits the caches.
constexpr uint64_t kMaxWholeInflate = 4 << 20;
// The largest LZMA dictionary allocated, whatever an entry's properties
// claim (up to 4 GiB).
constexpr uint64_t kMaxLzmaDictionary = 256 << 20;
// The largest piece of input handed to a codec at once (1 GiB).
constexpr uint32_t kMaxCodecInput = 1u << 30;

// Where an entry's bytes come from and go, and what failures name.
struct Output {
  const MappedFile& archive;
  const WrittenFile& file;
  const std::string& path;
  const std::string& what;  // "archive (entry)", for failures about the data
};

// ISA-L's CRC-32 measured a little faster than libdeflate's on the same
// buffers; both compute the ZIP (reflected IEEE) CRC.
uint32_t crc32Of(uint32_t crc, const uint8_t* p, size_t n) {
  return crc32_gzip_refl(crc, p, n);
}

// A verdict on the entry's data: where the archive changed while it was
// read, that is the failure, not what the vanished bytes looked like.
[[noreturn]] void failData(const Output& out, const std::string& reason) {
  failUnlessChanged(out.archive, kStep, out.what, reason);
}

void writeAll(const Output& out, const uint8_t* p, size_t n) {
  out.file.writeAll(p, n, "write scratch dex file", out.path);
}

void checkSize(const Output& out, uint64_t actual, uint64_t stated) {
  if (actual != stated) {
    failData(out, "unpacked size " + std::to_string(actual) + " differs from the stated size " +
                      std::to_string(stated));
  }
}

void checkCrc(const Output& out, uint32_t actual, uint32_t stated) {
  if (actual != stated) failData(out, "CRC-32 mismatch (damaged data)");
}

// Streams a codec's output through a fixed buffer into the output file,
// counting bytes and checking the size. `step(buffer, capacity)` returns the
// bytes produced and whether the stream has ended; `written(p, n)` sees
// each piece once it is in the file.
template <typename Step, typename Written>
void streamWritten(const ZipEntry& entry, const Output& out, Step step, Written written) {
  std::vector<uint8_t> buffer(kChunkSize);
  uint64_t total = 0;
  for (;;) {
    auto [produced, ended] = step(buffer.data(), buffer.size());
    if (produced > 0) {
      total += produced;
      if (total > entry.uncompressedSize) failData(out, "unpacked data is longer than stated");
      writeAll(out, buffer.data(), produced);
      written(buffer.data(), produced);
    }
    if (ended) break;
  }
  checkSize(out, total, entry.uncompressedSize);
}

// streamWritten with the CRC computed over each piece, then checked.
template <typename Step>
void streamOut(const ZipEntry& entry, const Output& out, Step step) {
  uint32_t crc = 0;
  streamWritten(entry, out, step, [&crc](const uint8_t* p, size_t n) { crc = crc32Of(crc, p, n); });
  checkCrc(out, crc, entry.crc32);
}

struct Produced {
  size_t bytes;
  bool ended;
};

// Stored data is copied through the buffer rather than written from the
// mapping, where a vanished page would fail the write instead of reading as
// zeros.
void unpackStored(const uint8_t* in, const ZipEntry& entry, const Output& out) {
  checkSize(out, entry.compressedSize, entry.uncompressedSize);
  uint64_t left = entry.compressedSize;
  streamOut(entry, out, [&](uint8_t* buffer, size_t capacity) {
    const size_t piece = static_cast<size_t>(std::min<uint64_t>(left, capacity));
    std::memcpy(buffer, in, piece);
    in += piece;
    left -= piece;
    return Produced{piece, left == 0};
  });
}

// The compressed bytes, handed to a codec whose input counter is 32 bits
// wide in pieces of at most kMaxCodecInput.
struct ChunkedInput {
  const uint8_t* next;
  uint64_t left;

  // Sets the codec's input to the next piece once it has used up the last.
  template <typename Byte, typename Count>
  void refill(Byte*& codecNext, Count& codecAvail) {
    if (codecAvail != 0 || left == 0) return;
    const Count piece = left > kMaxCodecInput ? Count{kMaxCodecInput} : static_cast<Count>(left);
    codecNext = reinterpret_cast<Byte*>(const_cast<uint8_t*>(next));
    codecAvail = piece;
    next += piece;
    left -= piece;
  }
};

// ISA-L's igzip inflater on raw deflate, through the fixed output buffer.
// In its gzip mode without header or trailer it keeps the CRC-32 (the ZIP
// one) of what it produced, while the bytes are still in cache, so no second
// pass over them is made.
void unpackLargeDeflate(const uint8_t* in, const ZipEntry& entry, const Output& out) {
  std::unique_ptr<inflate_state> state(new (std::nothrow) inflate_state);
  if (!state) fail(kStep, out.what, "out of memory", FailureKind::NoMemory);
  isal_inflate_init(state.get());
  state->crc_flag = ISAL_GZIP_NO_HDR;
  ChunkedInput input{in, entry.compressedSize};
  streamWritten(
      entry, out,
      [&](uint8_t* buffer, size_t capacity) {
        input.refill(state->next_in, state->avail_in);
        state->next_out = buffer;
        state->avail_out = static_cast<uint32_t>(capacity);
        const int rc = isal_inflate(state.get());
        const size_t produced = capacity - state->avail_out;
        if (rc != ISAL_DECOMP_OK) failData(out, "damaged deflate data");
        if (state->block_state == ISAL_BLOCK_FINISH) return Produced{produced, true};
        if (produced == 0 && state->avail_in == 0 && input.left == 0) {
          failData(out, "deflate data ends early");
        }
        return Produced{produced, false};
      },
      [](const uint8_t*, size_t) {});
  checkCrc(out, state->crc, entry.crc32);
}

// Deflate up to kMaxWholeInflate bytes is inflated in one call into a
// buffer of the stated size and then written out; larger entries go through
// ISA-L's streaming inflater in chunks. The stated size is first checked
// against what deflate can expand the compressed bytes to.
void unpackDeflate(const uint8_t* in, const ZipEntry& entry, const Output& out) {
  const uint64_t size = entry.uncompressedSize;
  if (size / kMaxDeflateRatio > entry.compressedSize + 1) {
    fail(kStep, out.what,
         "stated size " + std::to_string(size) + " is more than the compressed data can hold",
         FailureKind::Damaged);
  }
  if (size > kMaxWholeInflate) {
    unpackLargeDeflate(in, entry, out);
    return;
  }
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size > 0 ? size : 1]);
  if (!buffer)
    fail(kStep, out.what, "not enough memory for " + std::to_string(size) + " bytes",
         FailureKind::NoMemory);
  std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> inflater(
      libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
  if (!inflater) fail(kStep, out.what, "out of memory", FailureKind::NoMemory);
  const libdeflate_result result = libdeflate_deflate_decompress(
      inflater.get(), in, entry.compressedSize, buffer.get(), static_cast<size_t>(size), nullptr);
  if (result == LIBDEFLATE_SHORT_OUTPUT) {
    failData(out, "unpacked data is shorter than stated");
  }
  if (result == LIBDEFLATE_INSUFFICIENT_SPACE) {
    failData(out, "unpacked data is longer than stated");
  }
  if (result != LIBDEFLATE_SUCCESS) failData(out, "damaged deflate data");
  // The CRC and the write take the buffer piece by piece, each piece read
  // twice while it is in cache.
  uint32_t crc = 0;
  for (size_t at = 0; at < size; at += kChunkSize) {
    const size_t piece = std::min<size_t>(kChunkSize, size - at);
    crc = crc32Of(crc, buffer.get() + at, piece);
    writeAll(out, buffer.get() + at, piece);
  }
  checkCrc(out, crc, entry.crc32);
}

void unpackBzip2(const uint8_t* in, const ZipEntry& entry, const Output& out) {
  bz_stream stream{};
  if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK)
    fail(kStep, out.what, "out of memory", FailureKind::NoMemory);
  struct End {
    bz_stream* s;
    ~End() { BZ2_bzDecompressEnd(s); }
  } end{&stream};
  ChunkedInput input{in, entry.compressedSize};
  streamOut(entry, out, [&](uint8_t* buffer, size_t capacity) {
    input.refill(stream.next_in, stream.avail_in);
    stream.next_out = reinterpret_cast<char*>(buffer);
    stream.avail_out = static_cast<unsigned>(capacity);
    const int rc = BZ2_bzDecompress(&stream);
    const size_t produced = capacity - stream.avail_out;
    if (rc == BZ_STREAM_END) return Produced{produced, true};
    if (rc != BZ_OK) failData(out, "damaged bzip2 data");
    if (produced == 0 && stream.avail_in == 0 && input.left == 0) {
      failData(out, "bzip2 data ends early");
    }
    return Produced{produced, false};
  });
}

// ZIP's LZMA: 2 bytes of version, 2 bytes of properties size (5), the 5-byte
// LZMA properties, then raw LZMA1 data, with or without an end marker.
void unpackLzma(const uint8_t* in, const ZipEntry& entry, const Output& out) {
  ByteReader input(in, in + entry.compressedSize);
  uint16_t version = 0, propertiesSize = 0;
  ByteReader properties;
  if (!input.getLe16(&version) || !input.getLe16(&propertiesSize) || propertiesSize != 5 ||
      !input.getBytes(propertiesSize, &properties)) {
    failData(out, "damaged LZMA header");
  }
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
  if (lzma_properties_decode(&filters[0], nullptr, properties.data(), properties.size()) !=
      LZMA_OK) {
    failData(out, "damaged LZMA properties");
  }
  std::unique_ptr<lzma_options_lzma, decltype(&free)> options(
      static_cast<lzma_options_lzma*>(filters[0].options), &free);
  // With an end marker (flag bit 1) the data says where it ends and its size
  // is compared with the stated one; without, the stated size ends it.
  const uint64_t end = (entry.flags & kLzmaEndMarkerFlag) ? UINT64_MAX : entry.uncompressedSize;
  // The dictionary holds what a match may reach back to: never more than the
  // stated size (no match of good data reaches back beyond it) nor than
  // kMaxLzmaDictionary, whatever the properties claim. A match that reaches
  // further back than the dictionary holds is damaged data (LZMA_DATA_ERROR).
  const uint64_t dictionary =
      std::min(std::max<uint64_t>(entry.uncompressedSize, LZMA_DICT_SIZE_MIN), kMaxLzmaDictionary);
  if (options->dict_size > dictionary) options->dict_size = static_cast<uint32_t>(dictionary);
  options->ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
  options->ext_size_low = static_cast<uint32_t>(end);
  options->ext_size_high = static_cast<uint32_t>(end >> 32);
  lzma_stream stream = LZMA_STREAM_INIT;
  if (lzma_raw_decoder(&stream, filters) != LZMA_OK) failData(out, "damaged LZMA properties");
  struct End {
    lzma_stream* s;
    ~End() { lzma_end(s); }
  } release{&stream};
  stream.next_in = input.data();
  stream.avail_in = input.size();
  streamOut(entry, out, [&](uint8_t* buffer, size_t capacity) {
    stream.next_out = buffer;
    stream.avail_out = capacity;
    const lzma_ret rc = lzma_code(&stream, LZMA_FINISH);
    const size_t produced = capacity - stream.avail_out;
    if (rc == LZMA_STREAM_END) return Produced{produced, true};
    if (rc == LZMA_BUF_ERROR) failData(out, "LZMA data ends early");
    if (rc != LZMA_OK) failData(out, "damaged LZMA data");
    return Produced{produced, false};
  });
}

// A local record: header, name, extra field, then `compressedSize` bytes of
// data.
struct LocalRecord {
  enum Found { kWhole, kNoHeader, kPastTheEnd } found = kNoHeader;
  const uint8_t* data = nullptr;  // the compressed bytes
  uint64_t end = 0;               // the position right after them
};

// The local record whose header is at `header` in the archive.
LocalRecord readLocalRecord(const MappedFile& archive, int64_t header, uint64_t compressedSize) {
  ByteReader rest;
  if (header >= 0 && static_cast<uint64_t>(header) <= archive.size()) {
    rest = ByteReader(archive.data() + header, archive.data() + archive.size());
  }
  Record<LocalFileHeader> fixed;
  if (!fixed.getFrom(&rest) || fixed.get(LocalFileHeader::kSignature) != LocalFileHeader::kMagic) {
    return {};
  }
  ByteReader compressed;
  if (!rest.skip(fixed.get(LocalFileHeader::kNameLength)) ||
      !rest.skip(fixed.get(LocalFileHeader::kExtraLength)) ||
      !rest.getBytes(compressedSize, &compressed)) {
    return {LocalRecord::kPastTheEnd};
  }
  return {LocalRecord::kWhole, compressed.data(),
          static_cast<uint64_t>(rest.data() - archive.data())};
}

// Where an entry's local record lies: its header's position, the position
// its record may not pass and where the central directory starts; the
// header and stated size of the record right before it, if any.
struct RecordBounds {
  std::optional<int64_t> header;
  bool directoryOffsetInRange;
  uint64_t limit;
  uint64_t directoryStart;
  std::optional<int64_t> previousHeader;
  uint64_t previousCompressedSize;
};

// The compressed bytes of `entry`, after its local header. Its record must
// lie within `bounds` and after the record before it.
const uint8_t* entryData(const ZipEntry& entry, const RecordBounds& bounds, const Output& out) {
  if (!bounds.header) {
    if (bounds.directoryOffsetInRange) {
      fail(kStep, out.what, "local header offset out of range", FailureKind::Damaged);
    }
    failData(out, "no local header at offset " + std::to_string(entry.localHeaderOffset) +
                      " (the central directory's stated offset is out of range)");
  }
  const int64_t header = *bounds.header;
  const LocalRecord record = readLocalRecord(out.archive, header, entry.compressedSize);
  if (record.found == LocalRecord::kNoHeader) {
    failData(out, "no local header at offset " + std::to_string(header));
  }
  if (record.found == LocalRecord::kPastTheEnd) {
    failData(out, "entry data runs past the end of the archive");
  }
  auto overlap = [&](const char* what) {
    failData(out, std::string("damaged archive (") + what + ")");
  };
  if (record.end > bounds.limit) {
    if (bounds.limit == static_cast<uint64_t>(header)) {
      overlap("another entry has the same local header");
    } else if (bounds.limit == bounds.directoryStart) {
      overlap("the entry overlaps the central directory");
    } else {
      overlap("the entry overlaps the next entry");
    }
  }
  if (bounds.previousHeader) {
    const LocalRecord previous =
        readLocalRecord(out.archive, *bounds.previousHeader, bounds.previousCompressedSize);
    if (previous.found == LocalRecord::kWhole && previous.end > static_cast<uint64_t>(header)) {
      overlap("the entry lies inside the entry before it");
    }
  }
  return record.data;
}

}  // namespace

void ZipArchive::unpack(const ZipEntry& entry, const WrittenFile& outFile,
                        const std::string& outPath) const {
  const std::string what = path() + " (" + entry.name + ")";
  const Output out{file_, outFile, outPath, what};
  if (entry.flags & kEncryptedFlag) {
    fail(kStep, what, "entry is encrypted", FailureKind::Unsupported);
  }
  if (entry.method != kStored && entry.method != kDeflate && entry.method != kBzip2 &&
      entry.method != kLzma) {
    fail(kStep, what, "compression method " + std::to_string(entry.method) + " is not supported",
         FailureKind::Unsupported);
  }

  const size_t index = static_cast<size_t>(&entry - entries_.data());
  if (index >= entries_.size()) fail(kStep, what, "not an entry of this archive");
  const RecordPlace& place = places_[index];
  RecordBounds bounds{localHeaderPosition(entry),
                      shift_.has_value(),
                      place.limit,
                      directoryStart_,
                      std::nullopt,
                      0};
  if (place.previous != kFirst) {
    bounds.previousHeader = localHeaderPosition(entries_[place.previous]);
    bounds.previousCompressedSize = entries_[place.previous].compressedSize;
  }
  const uint8_t* in = entryData(entry, bounds, out);
  switch (entry.method) {
    case kStored:
      unpackStored(in, entry, out);
      break;
    case kDeflate:
      unpackDeflate(in, entry, out);
      break;
    case kBzip2:
      unpackBzip2(in, entry, out);
      break;
    case kLzma:
      unpackLzma(in, entry, out);
      break;
  }
  // Bytes read from a vanished page were zeros, whatever the checks said.
  file_.requireIntact();
}
