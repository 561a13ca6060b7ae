// SPDX-License-Identifier: MIT
// Writing the fixture archives: local headers, data by method (stored,
// deflate, bzip2, LZMA), central records and end records, and the deviations
// from the format that the hostile-archive tests ask for.
#include "testing/zip_writer.h"

#include <bzlib.h>
#include <libdeflate.h>
#include <lzma.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

// ZIP numbers are little-endian, so the low byte goes first: 0x1234 becomes 34 12. Bits above the
// low 16 are dropped, so 65536 is written as 0 and a longer name or comment states a wrapped
// length.
void put16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
// Low half first, which keeps the whole value little-endian: 0x04034b50 becomes 50 4b 03 04.
void put32(std::string& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
void put64(std::string& out, uint64_t v) {
  put32(out, static_cast<uint32_t>(v));
  put32(out, static_cast<uint32_t>(v >> 32));
}

uint32_t crcOf(const std::string& data) {
  return libdeflate_crc32(0, data.data(), data.size());
}

// Ready-made bytes win over the method, so an entry can claim one method and carry data that
// doesn't match it. Methods without a case here, 0 among them, store the content unpacked.
std::string packed(const ZipFixtureEntry& e) {
  if (e.packed) return *e.packed;
  switch (e.method) {
    case 8:
      return deflateBytes(e.data);
    case 12:
      return bzip2Bytes(e.data);
    case 14:
      return zipLzmaBytes(e.data, e.lzmaEndMarker);
    default:
      return e.data;
  }
}

// What ZIP's LZMA data starts with: the LZMA SDK version (9.20), the size of
// the properties, the properties.
std::string zipLzmaHeader(const uint8_t (&props)[5]) {
  // Nine bytes in total: two of version, two of length, five of properties. The raw LZMA stream
  // must follow directly.
  std::string out;
  out += static_cast<char>(9);
  out += static_cast<char>(20);
  put16(out, 5);
  out.append(reinterpret_cast<const char*>(props), 5);
  return out;
}

}  // namespace

std::string deflateBytes(const std::string& data) {
  libdeflate_compressor* c = libdeflate_alloc_compressor(6);
  // The bound is the worst case for this input, so compression can't run out of room; the returned
  // length then trims the buffer.
  std::string out(libdeflate_deflate_compress_bound(c, data.size()), '\0');
  out.resize(libdeflate_deflate_compress(c, data.data(), data.size(), out.data(), out.size()));
  libdeflate_free_compressor(c);
  return out;
}

std::string bzip2Bytes(const std::string& data) {
  // Room for incompressible input, which bzip2 makes slightly larger: 1000 bytes get 1000 + 10 +
  // 700 = 1710. The call takes this variable as the capacity and leaves the real length in it.
  unsigned int size = static_cast<unsigned int>(data.size() + data.size() / 100 + 700);
  std::string out(size, '\0');
  if (BZ2_bzBuffToBuffCompress(out.data(), &size, const_cast<char*>(data.data()),
                               static_cast<unsigned int>(data.size()), 9, 0, 0) != BZ_OK) {
    throw std::runtime_error("bzip2 compression failed");
  }
  out.resize(size);
  return out;
}

// Without an end marker the stream doesn't say where it ends, so a reader needs the uncompressed
// size from the ZIP headers.
std::string zipLzmaBytes(const std::string& data, bool endMarker) {
  lzma_options_lzma options;
  lzma_lzma_preset(&options, 6);
  options.ext_flags = endMarker ? LZMA_LZMA1EXT_ALLOW_EOPM : 0;
  // The extended LZMA1 filter is what makes the end marker a choice; the second element ends the
  // filter chain.
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  uint8_t props[5];
  lzma_filter plain = {LZMA_FILTER_LZMA1, &options};
  if (lzma_properties_encode(&plain, props) != LZMA_OK) throw std::runtime_error("lzma props");
  std::string body(data.size() + data.size() / 2 + 1024, '\0');
  // The encoder appends at this position and advances it, so it has to start at zero.
  size_t written = 0;
  if (lzma_raw_buffer_encode(filters, nullptr, reinterpret_cast<const uint8_t*>(data.data()),
                             data.size(), reinterpret_cast<uint8_t*>(body.data()), &written,
                             body.size()) != LZMA_OK) {
    throw std::runtime_error("lzma compression failed");
  }
  body.resize(written);
  return zipLzmaHeader(props) + body;
}

// Encodes piece by piece, so the unpacked size can be far larger than memory; just the compressed
// result is held.
std::string zipLzmaOfZeros(uint64_t size, uint32_t claimedDictionary) {
  lzma_options_lzma options;
  lzma_lzma_preset(&options, 0);
  options.dict_size = 1 << 20;
  options.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  uint8_t props[5];
  lzma_filter plain = {LZMA_FILTER_LZMA1, &options};
  if (lzma_properties_encode(&plain, props) != LZMA_OK) throw std::runtime_error("lzma props");
  // Overwrites the dictionary size, bytes 1 to 4 of the properties in little-endian order:
  // 0x40000000 becomes 00 00 00 40. The encoder works from the options, so it still uses 1 MiB.
  for (int i = 0; i < 4; ++i) props[1 + i] = static_cast<uint8_t>(claimedDictionary >> (8 * i));
  lzma_stream stream = LZMA_STREAM_INIT;
  if (lzma_raw_encoder(&stream, filters) != LZMA_OK) throw std::runtime_error("lzma encoder");
  const std::string zeros(1 << 20, '\0');
  std::string body;
  uint8_t buffer[1 << 16];
  uint64_t left = size;
  lzma_ret rc = LZMA_OK;
  while (rc != LZMA_STREAM_END) {
    // Refills once the last piece is used up: 2.5 MiB goes in as 1, 1 and 0.5 MiB.
    if (stream.avail_in == 0 && left > 0) {
      stream.next_in = reinterpret_cast<const uint8_t*>(zeros.data());
      stream.avail_in = static_cast<size_t>(std::min<uint64_t>(left, zeros.size()));
      left -= stream.avail_in;
    }
    stream.next_out = buffer;
    stream.avail_out = sizeof buffer;
    // The last piece is already passed with LZMA_FINISH, because nothing is left after it. From
    // then on no input is added, as liblzma requires, and the loop just drains output until the
    // stream ends. A size of zero finishes on the first call.
    rc = lzma_code(&stream, left == 0 ? LZMA_FINISH : LZMA_RUN);
    if (rc != LZMA_OK && rc != LZMA_STREAM_END) {
      lzma_end(&stream);
      throw std::runtime_error("lzma compression failed");
    }
    body.append(reinterpret_cast<const char*>(buffer), sizeof buffer - stream.avail_out);
  }
  lzma_end(&stream);
  return zipLzmaHeader(props) + body;
}

uint32_t crc32OfZeros(uint64_t size) {
  const std::string zeros(1 << 20, '\0');
  uint32_t crc = 0;
  for (uint64_t left = size; left > 0;) {
    const size_t piece = static_cast<size_t>(std::min<uint64_t>(left, zeros.size()));
    // Each call continues from the CRC so far, so the pieces give the same result as one long
    // buffer. A size of zero gives 0.
    crc = libdeflate_crc32(crc, zeros.data(), piece);
    left -= piece;
  }
  return crc;
}

std::string zip64ExtraField(const std::vector<uint64_t>& values) {
  std::string out;
  // Header ID 1 marks ZIP64; the length that follows leaves out these four bytes, so three values
  // state 24 and take 28.
  put16(out, 1);
  put16(out, static_cast<uint32_t>(8 * values.size()));
  for (uint64_t v : values) put64(out, v);
  return out;
}

std::string buildZip(const std::vector<ZipFixtureEntry>& entries,
                     const ZipFixtureOptions& options) {
  std::string out = options.prepended;
  // Offsets count from here, not from the start of the output: after 100 prepended bytes the first
  // entry still states offset 0.
  const size_t base = out.size();
  std::string central;
  for (const ZipFixtureEntry& e : entries) {
    const std::string body = packed(e);
    const uint32_t crc = e.crc32.value_or(crcOf(e.data));
    const uint64_t usize = e.uncompressedSize.value_or(e.data.size());
    uint16_t flags = e.flags;
    // For LZMA, flag bit 1 tells the reader that an end marker closes the stream.
    if (e.method == 14 && e.lzmaEndMarker) flags |= 2;
    // Taken before the local header is appended, while the output's end is still where that header
    // will start.
    const uint64_t offset = e.statedLocalOffset.value_or(out.size() - base);
    const uint64_t csize = e.statedCompressedSize.value_or(body.size());
    // ZIP64 fixes this order of values: uncompressed size, compressed size, offset.
    const std::string zip64Extra =
        e.centralExtra.value_or(e.zip64 ? zip64ExtraField({usize, csize, offset}) : std::string());
    // With maxedFields 5, the uncompressed size and the offset are masked and the compressed size
    // stays real.
    const bool maxUncompressed = e.zip64 || (e.maxedFields & kZip64Uncompressed);
    const bool maxCompressed = e.zip64 || (e.maxedFields & kZip64Compressed);
    const bool maxOffset = e.zip64 || (e.maxedFields & kZip64Offset);
    if (!e.statedLocalOffset) {
      // Local header, then the data.
      put32(out, e.badLocalSignature ? 0x04034b51 : 0x04034b50);
      put16(out, e.zip64 ? 45 : 20);
      put16(out, flags);
      put16(out, e.method);
      put32(out, 0);  // time and date
      put32(out, crc);
      // The real packed size, even when the central record states another, so the two headers can
      // be made to disagree. A stated uncompressed size goes into both.
      put32(out, e.zip64 ? 0xFFFFFFFF : static_cast<uint32_t>(body.size()));
      put32(out, e.zip64 ? 0xFFFFFFFF : static_cast<uint32_t>(usize));
      put16(out, static_cast<uint32_t>(e.name.size()));
      put16(out, 0);
      out += e.name;
      out += body;
    }
    // Central record.
    put32(central, 0x02014b50);
    put16(central, e.zip64 ? 45 : 20);
    put16(central, e.zip64 ? 45 : 20);
    put16(central, flags);
    put16(central, e.method);
    put32(central, 0);
    put32(central, crc);
    put32(central, maxCompressed ? 0xFFFFFFFF : static_cast<uint32_t>(csize));
    put32(central, maxUncompressed ? 0xFFFFFFFF : static_cast<uint32_t>(usize));
    put16(central, static_cast<uint32_t>(e.name.size()));
    put16(central, static_cast<uint32_t>(zip64Extra.size()));
    put16(central, 0);  // comment
    put16(central, 0);  // disk
    put16(central, 0);  // internal attributes
    put32(central, 0);  // external attributes
    put32(central, maxOffset ? 0xFFFFFFFF : static_cast<uint32_t>(offset));
    central += e.name;
    central += zip64Extra;
  }
  // Must be read before the central records are appended, since they start at the current end.
  const uint64_t cdOffset = options.statedCdOffset.value_or(out.size() - base);
  const uint64_t stated = options.statedCount.value_or(entries.size());
  out += central;
  if (options.zip64End) {
    const uint64_t end64Offset = out.size() - base;
    put32(out, 0x06064b50);
    // The record's size leaves out its signature and this field: 56 - 12 = 44, or 54 with 10
    // extensible bytes.
    put64(out, 44 + options.end64Extensible.size());
    put16(out, 45);
    put16(out, 45);
    put32(out, 0);
    put32(out, 0);
    // Written twice: records on this disk, then records in total.
    put64(out, stated);
    put64(out, stated);
    put64(out, central.size());
    put64(out, cdOffset);
    out += options.end64Extensible;
    put32(out, 0x07064b50);
    put32(out, 0);
    put64(out, options.statedEnd64Offset.value_or(end64Offset));
    put32(out, 1);
  }
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  // The maximum values send a reader to the ZIP64 record. Without one, the count wraps at 16 bits,
  // so 65537 entries state 1.
  const uint32_t count = options.zip64End ? 0xFFFF : static_cast<uint32_t>(stated & 0xFFFF);
  put16(out, count);
  put16(out, count);
  put32(out, options.zip64End ? 0xFFFFFFFF : static_cast<uint32_t>(central.size()));
  put32(out, options.zip64End ? 0xFFFFFFFF : static_cast<uint32_t>(cdOffset));
  put16(out, static_cast<uint32_t>(options.comment.size()));
  out += options.comment;
  return out;
}

void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open also leaves the stream in a failed state, so this check catches it too.
  if (!file) throw std::runtime_error("cannot write " + path);
}

std::string readBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path);
  // Stream buffer iterators take the raw bytes, whitespace included; an empty file gives an empty
  // string.
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}
