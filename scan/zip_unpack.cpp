// SPDX-License-Identifier: MIT
// Unpacking one ZIP entry into a file: the local header, the four supported
// methods (stored, deflate, bzip2, LZMA) and the size and CRC-32 checks.
#include <bzlib.h>
#include <libdeflate.h>
#include <lzma.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <vector>

#include "base/failure.h"
#include "base/little_endian.h"
#include "scan/zip_reader.h"

namespace {

constexpr const char* kStep = "unpack entry";
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr size_t kLocalSize = 30;
constexpr uint16_t kEncryptedFlag = 1 << 0;
constexpr uint16_t kLzmaEndMarkerFlag = 1 << 1;
constexpr uint16_t kStored = 0, kDeflate = 8, kBzip2 = 12, kLzma = 14;
// Deflate can't expand data by more than 1032:1; a larger claim is a lie.
constexpr uint64_t kMaxDeflateRatio = 1032;
constexpr size_t kChunkSize = 256 * 1024;
// Entries up to this size are inflated whole, larger ones in chunks, so that
// memory stays bounded whatever an entry unpacks to.
constexpr uint64_t kMaxWholeInflate = 64 << 20;

// Where an entry's bytes go, and what failures name.
struct Output {
  int fd;
  const std::string& path;
  const std::string& what;  // "archive (entry)", for failures about the data
};

void writeAll(const Output& out, const uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t written = ::write(out.fd, p, n);
    if (written < 0) {
      if (errno == EINTR) continue;
      failErrno("write scratch dex file", out.path);
    }
    p += written;
    n -= static_cast<size_t>(written);
  }
}

void checkSize(const Output& out, uint64_t actual, uint64_t stated) {
  if (actual != stated) {
    fail(kStep, out.what,
         "unpacked size " + std::to_string(actual) + " differs from the stated size " +
             std::to_string(stated));
  }
}

void checkCrc(const Output& out, uint32_t actual, uint32_t stated) {
  if (actual != stated) fail(kStep, out.what, "CRC-32 mismatch (damaged data)");
}

void unpackStored(const uint8_t* in, const ZipEntry& entry, const Output& out) {
  checkSize(out, entry.compressedSize, entry.uncompressedSize);
  writeAll(out, in, entry.compressedSize);
  checkCrc(out, libdeflate_crc32(0, in, entry.compressedSize), entry.crc32);
}

// Streams a codec's output through a fixed buffer into the output file,
// counting bytes and updating the CRC. `step(buffer, capacity)` returns the
// bytes produced and whether the stream has ended.
template <typename Step>
void streamOut(const ZipEntry& entry, const Output& out, Step step) {
  std::vector<uint8_t> buffer(kChunkSize);
  uint64_t total = 0;
  uint32_t crc = 0;
  for (;;) {
    auto [produced, ended] = step(buffer.data(), buffer.size());
    if (produced > 0) {
      total += produced;
      if (total > entry.uncompressedSize)
        fail(kStep, out.what, "unpacked data is longer than stated");
      writeAll(out, buffer.data(), produced);
      crc = libdeflate_crc32(crc, buffer.data(), produced);
    }
    if (ended) break;
  }
  checkSize(out, total, entry.uncompressedSize);
  checkCrc(out, crc, entry.crc32);
}

struct Produced {
  size_t bytes;
  bool ended;
};

// The compressed bytes, handed to a codec whose input counter is 32 bits
// wide in pieces of at most 1 GiB.
struct ChunkedInput {
  const uint8_t* next;
  uint64_t left;

  // Sets the codec's input to the next piece once it has used up the last.
  template <typename Byte, typename Count>
  void refill(Byte*& codecNext, Count& codecAvail) {
    if (codecAvail != 0 || left == 0) return;
    const Count piece = left > (1u << 30) ? Count{1u << 30} : static_cast<Count>(left);
    codecNext = reinterpret_cast<Byte*>(const_cast<uint8_t*>(next));
    codecAvail = piece;
    next += piece;
    left -= piece;
  }
};

void unpackLargeDeflate(const uint8_t* in, const ZipEntry& entry, const Output& out) {
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) fail(kStep, out.what, "out of memory");
  struct End {
    z_stream* s;
    ~End() { inflateEnd(s); }
  } release{&stream};
  ChunkedInput input{in, entry.compressedSize};
  streamOut(entry, out, [&](uint8_t* buffer, size_t capacity) {
    input.refill(stream.next_in, stream.avail_in);
    stream.next_out = buffer;
    stream.avail_out = static_cast<uInt>(capacity);
    const int rc = inflate(&stream, Z_NO_FLUSH);
    const size_t produced = capacity - stream.avail_out;
    if (rc == Z_STREAM_END) return Produced{produced, true};
    if (rc == Z_BUF_ERROR && produced == 0 && stream.avail_in == 0 && input.left == 0) {
      fail(kStep, out.what, "deflate data ends early");
    }
    if (rc != Z_OK && rc != Z_BUF_ERROR) fail(kStep, out.what, "damaged deflate data");
    return Produced{produced, false};
  });
}

// Deflate up to kMaxWholeInflate bytes is inflated in one call into a
// buffer of the stated size and then written out; larger entries go through
// zlib's streaming inflater in chunks. The stated size is first checked
// against what deflate can expand the compressed bytes to.
void unpackDeflate(const uint8_t* in, const ZipEntry& entry, const Output& out) {
  const uint64_t size = entry.uncompressedSize;
  if (size / kMaxDeflateRatio > entry.compressedSize + 1) {
    fail(kStep, out.what,
         "stated size " + std::to_string(size) + " is more than the compressed data can hold");
  }
  if (size > kMaxWholeInflate) {
    unpackLargeDeflate(in, entry, out);
    return;
  }
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size > 0 ? size : 1]);
  if (!buffer) fail(kStep, out.what, "not enough memory for " + std::to_string(size) + " bytes");
  std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> inflater(
      libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
  if (!inflater) fail(kStep, out.what, "out of memory");
  const libdeflate_result result = libdeflate_deflate_decompress(
      inflater.get(), in, entry.compressedSize, buffer.get(), static_cast<size_t>(size), nullptr);
  if (result == LIBDEFLATE_SHORT_OUTPUT) {
    fail(kStep, out.what, "unpacked data is shorter than stated");
  }
  if (result == LIBDEFLATE_INSUFFICIENT_SPACE) {
    fail(kStep, out.what, "unpacked data is longer than stated");
  }
  if (result != LIBDEFLATE_SUCCESS) fail(kStep, out.what, "damaged deflate data");
  writeAll(out, buffer.get(), static_cast<size_t>(size));
  checkCrc(out, libdeflate_crc32(0, buffer.get(), static_cast<size_t>(size)), entry.crc32);
}

void unpackBzip2(const uint8_t* in, const ZipEntry& entry, const Output& out) {
  bz_stream stream{};
  if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK) fail(kStep, out.what, "out of memory");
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
    if (rc != BZ_OK) fail(kStep, out.what, "damaged bzip2 data");
    if (produced == 0 && stream.avail_in == 0 && input.left == 0) {
      fail(kStep, out.what, "bzip2 data ends early");
    }
    return Produced{produced, false};
  });
}

// ZIP's LZMA: 2 bytes of version, 2 bytes of properties size (5), the 5-byte
// LZMA properties, then raw LZMA1 data, with or without an end marker.
void unpackLzma(const uint8_t* in, const ZipEntry& entry, const Output& out) {
  if (entry.compressedSize < 9 || readLe16(in + 2) != 5)
    fail(kStep, out.what, "damaged LZMA header");
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
  if (lzma_properties_decode(&filters[0], nullptr, in + 4, 5) != LZMA_OK) {
    fail(kStep, out.what, "damaged LZMA properties");
  }
  std::unique_ptr<lzma_options_lzma, decltype(&free)> options(
      static_cast<lzma_options_lzma*>(filters[0].options), &free);
  // With an end marker (flag bit 1) the data says where it ends and its size
  // is compared with the stated one; without, the stated size ends it.
  const uint64_t end = (entry.flags & kLzmaEndMarkerFlag) ? UINT64_MAX : entry.uncompressedSize;
  // A dictionary larger than the output is never used: the properties'
  // own size, which may be up to 4 GiB, is not allocated.
  const uint64_t dictionary = std::max<uint64_t>(entry.uncompressedSize, LZMA_DICT_SIZE_MIN);
  if (options->dict_size > dictionary) options->dict_size = static_cast<uint32_t>(dictionary);
  options->ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
  options->ext_size_low = static_cast<uint32_t>(end);
  options->ext_size_high = static_cast<uint32_t>(end >> 32);
  lzma_stream stream = LZMA_STREAM_INIT;
  if (lzma_raw_decoder(&stream, filters) != LZMA_OK)
    fail(kStep, out.what, "damaged LZMA properties");
  struct End {
    lzma_stream* s;
    ~End() { lzma_end(s); }
  } release{&stream};
  stream.next_in = in + 9;
  stream.avail_in = static_cast<size_t>(entry.compressedSize - 9);
  streamOut(entry, out, [&](uint8_t* buffer, size_t capacity) {
    stream.next_out = buffer;
    stream.avail_out = capacity;
    const lzma_ret rc = lzma_code(&stream, LZMA_FINISH);
    const size_t produced = capacity - stream.avail_out;
    if (rc == LZMA_STREAM_END) return Produced{produced, true};
    if (rc == LZMA_BUF_ERROR) fail(kStep, out.what, "LZMA data ends early");
    if (rc != LZMA_OK) fail(kStep, out.what, "damaged LZMA data");
    return Produced{produced, false};
  });
}

}  // namespace

void ZipArchive::unpack(const ZipEntry& entry, int outFd, const std::string& outPath) const {
  const std::string what = path() + " (" + entry.name + ")";
  const Output out{outFd, outPath, what};
  if (entry.flags & kEncryptedFlag) fail(kStep, what, "entry is encrypted");
  if (entry.method != kStored && entry.method != kDeflate && entry.method != kBzip2 &&
      entry.method != kLzma) {
    fail(kStep, what, "compression method " + std::to_string(entry.method) + " is not supported");
  }

  const uint8_t* data = file_.data();
  const uint64_t size = file_.size();
  // The local header, shifted like every offset of the archive.
  if (entry.localHeaderOffset > static_cast<uint64_t>(INT64_MAX)) {
    fail(kStep, what, "local header offset out of range");
  }
  const int64_t local = static_cast<int64_t>(entry.localHeaderOffset) + shift_;
  if (local < 0 || static_cast<uint64_t>(local) > size || size - local < kLocalSize ||
      readLe32(data + local) != kLocalSignature) {
    fail(kStep, what, "no local header at offset " + std::to_string(local));
  }
  const uint64_t dataStart = static_cast<uint64_t>(local) + kLocalSize +
                             readLe16(data + local + 26) + readLe16(data + local + 28);
  if (dataStart > size || entry.compressedSize > size - dataStart) {
    fail(kStep, what, "entry data runs past the end of the archive");
  }
  const uint8_t* in = data + dataStart;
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
}
