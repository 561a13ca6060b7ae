// SPDX-License-Identifier: MIT
// The floor of a detection run: a plain single-threaded program that does
// the work a run must do and nothing else, as directly as that work allows,
// so that a whole run can be timed against it. For each archive of a folder
// and each of its dex entries it inflates the entry (libdeflate in one call
// up to 4 MiB, ISA-L streaming above, its CRC-32 computed inside the
// inflate), writes it to a scratch file in the folder, walks the string
// table (identifiers, ULEB128 prefix, the zero), and on the strings that may
// hold a signature checks strict UTF-8 and finds the first row of each
// signature table; then it unlinks the scratch file. No window, no appends,
// no file-change guard. The central directory is read here, directly from
// the mapped archive; the signature search is a two-byte filter and a
// memcmp per table row, written here too.
// Usage: bench_floor CORPUS RUNS WORKDIR; prints one JSON object.
#include <fcntl.h>
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "base/utf8.h"
#include "bench/fresh_copy.h"
#include "dex/signature_tables.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr size_t kMaxWholeInflate = 4 << 20;
constexpr size_t kChunk = 256 * 1024;

[[noreturn]] void stop(const std::string& what, const std::string& why) {
  throw std::runtime_error(what + ": " + why);
}

// A read-only mapping of a whole file, unmapped and closed on every path.
struct Mapping {
  int fd = -1;
  const uint8_t* data = nullptr;
  size_t size = 0;
  explicit Mapping(const std::string& path) {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) stop(path, std::strerror(errno));
    struct stat st{};
    if (::fstat(fd, &st) != 0) stop(path, std::strerror(errno));
    size = static_cast<size_t>(st.st_size);
    if (size == 0) return;
    void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (p == MAP_FAILED) stop(path, std::strerror(errno));
    data = static_cast<const uint8_t*>(p);
  }
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;
  ~Mapping() {
    if (data != nullptr) ::munmap(const_cast<uint8_t*>(data), size);
    if (fd >= 0) ::close(fd);
  }
};

struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

struct DexEntry {
  std::string name;
  uint16_t method;
  uint32_t crc;
  uint64_t packed, size, local;
};

struct Totals {
  size_t archives = 0, entries = 0, candidates = 0, protectors = 0, ads = 0;
  uint64_t dexBytes = 0;
};

// The extension rule for ".dex": the last path component ends in ".dex" and
// has a character other than '.' before that dot.
bool isDexName(const std::string& name) {
  const size_t slash = name.find_last_of("/\\");
  const std::string_view last =
      std::string_view(name).substr(slash == std::string::npos ? 0 : slash + 1);
  const size_t dot = last.rfind('.');
  if (dot == std::string_view::npos || last.substr(dot) != ".dex") return false;
  return last.substr(0, dot).find_first_not_of('.') != std::string_view::npos;
}

// The dex entries of the archive in central-directory order (the 32-bit end
// record, with ZIP64 sizes in the extra field where a record asks for them).
std::vector<DexEntry> dexEntries(const Mapping& zip, const std::string& path) {
  const uint8_t* d = zip.data;
  const size_t n = zip.size;
  if (n < 22) stop(path, "not a ZIP archive");
  size_t end = n - 22;
  const size_t lowest = n > 22 + 65535 ? n - 22 - 65535 : 0;
  while (readLe32(d + end) != 0x06054b50) {
    if (end == lowest) stop(path, "no end record");
    --end;
  }
  const uint64_t count = readLe16(d + end + 10);
  const uint64_t cdOffset = readLe32(d + end + 16);
  std::vector<DexEntry> out;
  size_t p = cdOffset;
  for (uint64_t i = 0; i < count; ++i) {
    if (p + 46 > n || readLe32(d + p) != 0x02014b50) stop(path, "damaged central directory");
    const uint16_t nameLength = readLe16(d + p + 28), extraLength = readLe16(d + p + 30);
    const uint16_t commentLength = readLe16(d + p + 32);
    if (p + 46 + nameLength + extraLength + commentLength > n) stop(path, "damaged record");
    std::string name(reinterpret_cast<const char*>(d + p + 46), nameLength);
    if (isDexName(name)) {
      DexEntry e{name,
                 readLe16(d + p + 10),
                 readLe32(d + p + 16),
                 readLe32(d + p + 20),
                 readLe32(d + p + 24),
                 readLe32(d + p + 42)};
      if (readLe16(d + p + 8) & 1) stop(path, "encrypted entry");
      // ZIP64: the values that the record marks with all ones, in order.
      for (size_t x = p + 46 + nameLength; x + 4 <= p + 46 + nameLength + extraLength;) {
        const uint16_t id = readLe16(d + x), length = readLe16(d + x + 2);
        if (id == 1) {
          size_t at = x + 4;
          for (uint64_t* field : {&e.size, &e.packed, &e.local}) {
            if (*field == 0xFFFFFFFF && at + 8 <= x + 4 + length) {
              *field = readLe64(d + at);
              at += 8;
            }
          }
        }
        x += 4 + length;
      }
      out.push_back(e);
    }
    p += 46 + nameLength + extraLength + commentLength;
  }
  return out;
}

void writeAll(int fd, const uint8_t* p, size_t n, const std::string& path) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      stop(path, std::strerror(errno));
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
}

// The two-byte filter: bit (b0 << 8 | b1) is set when some signature of
// either table starts with the bytes b0 b1.
struct PairFilter {
  uint64_t bits[1024] = {};
  PairFilter() {
    for (const std::span<const SignatureRow> table :
         {std::span<const SignatureRow>(kProtectorSignatures),
          std::span<const SignatureRow>(kAdSignatures)}) {
      for (const SignatureRow& row : table) {
        const unsigned pair =
            static_cast<uint8_t>(row.substring[0]) << 8 | static_cast<uint8_t>(row.substring[1]);
        bits[pair >> 6] |= uint64_t{1} << (pair & 63);
      }
    }
  }
  bool has(const uint8_t* p) const {
    const unsigned pair = p[0] << 8 | p[1];
    return (bits[pair >> 6] >> (pair & 63) & 1) != 0;
  }
};
const PairFilter kPairs;

// Every signature of both tables, its first four bytes as one word (each is
// at least that long): a filter hit is compared with them all.
struct Signature {
  uint32_t head;
  std::string_view bytes;
  bool protector;
};
struct Signatures {
  Signature rows[std::size(kProtectorSignatures) + std::size(kAdSignatures)];
  Signatures() {
    size_t i = 0;
    for (const SignatureRow& row : kProtectorSignatures) rows[i++] = make(row, true);
    for (const SignatureRow& row : kAdSignatures) rows[i++] = make(row, false);
  }
  static Signature make(const SignatureRow& row, bool protector) {
    uint32_t head;
    std::memcpy(&head, row.substring.data(), 4);
    return {head, row.substring, protector};
  }
};
const Signatures kSignatures;

// What one string gave: where it starts and where its zero is, and the last
// position in it where a signature of each table starts (nullptr for none).
struct Scanned {
  const uint8_t* start = nullptr;
  const uint8_t* zero = nullptr;
  const uint8_t* lastProtector = nullptr;
  const uint8_t* lastAd = nullptr;
  int valid = -1;  // whether it is strict UTF-8, once that is known
};

// The signatures that start at `at`, which passed the two-byte filter; a
// match lies before the string's zero, since no signature holds a zero.
void matchAt(const uint8_t* at, const uint8_t* end, Scanned& s) {
  uint32_t head;
  if (end - at < 4) return;
  std::memcpy(&head, at, 4);
  for (const Signature& row : kSignatures.rows) {
    if (row.head != head || static_cast<size_t>(end - at) < row.bytes.size() ||
        std::memcmp(at + 4, row.bytes.data() + 4, row.bytes.size() - 4) != 0) {
      continue;
    }
    (row.protector ? s.lastProtector : s.lastAd) = at;
  }
}

constexpr uint64_t kOnes = 0x0101010101010101, kHighs = 0x8080808080808080;
// The high bit of each zero byte of v is set; bytes above the lowest zero
// may be flagged too, bytes below it never are.
inline uint64_t zeroBytes(uint64_t v) {
  return (v - kOnes) & ~v & kHighs;
}

// One string from p to its zero, found eight bytes at a time, each 'L' or
// 'A' before it (every signature starts with one) put to the two-byte
// filter and its hits to the signatures. False when [p, end) holds no zero.
bool scanString(const uint8_t* p, const uint8_t* end, Scanned& s) {
  s = Scanned{p};
  const uint8_t* q = p;
  for (; end - q >= 8; q += 8) {
    uint64_t v;
    std::memcpy(&v, q, 8);
    const uint64_t zeros = zeroBytes(v);
    uint64_t starts = zeroBytes(v ^ (kOnes * 'L')) | zeroBytes(v ^ (kOnes * 'A'));
    if (zeros != 0) starts &= (zeros & -zeros) - 1;
    for (; starts != 0; starts &= starts - 1) {
      const uint8_t* at = q + __builtin_ctzll(starts) / 8;
      if (kPairs.has(at)) matchAt(at, end, s);
    }
    if (zeros != 0) {
      s.zero = q + __builtin_ctzll(zeros) / 8;
      return true;
    }
  }
  for (; q < end && *q != 0; ++q) {
    if (end - q >= 2 && kPairs.has(q)) matchAt(q, end, s);
  }
  s.zero = q;
  return q < end;
}

// A string holding a signature counts when it is strict UTF-8. Within valid
// UTF-8 a byte match of a valid UTF-8 signature is a match of code points.
void count(Scanned& s, Totals& t) {
  const bool protector = s.lastProtector != nullptr, ad = s.lastAd != nullptr;
  if (!protector && !ad) return;
  ++t.candidates;
  if (s.valid < 0) s.valid = isStrictUtf8(s.start, s.zero);
  if (!s.valid) return;
  t.protectors += protector;
  t.ads += ad;
}

// The string table of one dex file: identifiers from string_ids_off on,
// each data item's ULEB128 prefix skipped and its bytes up to the zero. A
// string that starts where the last one scanned did, or inside it, is
// answered from that scan (its zero, where its signatures start), so that
// shared and overlapping strings cost no more than in a run.
void walkStrings(const uint8_t* d, size_t n, const std::string& path, Totals& t) {
  if (n < 64) stop(path, "shorter than a dex header");
  const uint32_t count = readLe32(d + 56), ids = readLe32(d + 60);
  Scanned last;
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t at = ids + uint64_t{4} * i;
    if (at + 4 > n) stop(path, "identifier past the end");
    uint64_t p = readLe32(d + at);
    for (int k = 0;; ++k) {
      if (p >= n) stop(path, "string past the end");
      if (d[p++] < 0x80 || k == 4) break;
    }
    const uint8_t* start = d + p;
    if (start == last.start) {
      ::count(last, t);
    } else if (last.start != nullptr && start > last.start && start < last.zero) {
      // A suffix of valid UTF-8 that starts on a lead byte is valid too.
      const auto within = [start](const uint8_t* q) { return q != nullptr && q >= start; };
      Scanned suffix{start, last.zero, within(last.lastProtector) ? last.lastProtector : nullptr,
                     within(last.lastAd) ? last.lastAd : nullptr,
                     last.valid == 1 && (*start & 0xC0) != 0x80 ? 1 : -1};
      ::count(suffix, t);
    } else {
      if (!scanString(start, d + n, last)) stop(path, "string without its zero");
      ::count(last, t);
    }
  }
}

// Up to 4 MiB: one libdeflate call into a buffer, a CRC pass over it, the
// write, and the walk over the same buffer.
void smallEntry(const uint8_t* in, const DexEntry& e, int fd, const std::string& scratch,
                libdeflate_decompressor* inflater, std::vector<uint8_t>& buffer, Totals& t) {
  buffer.resize(std::max<size_t>(e.size, 1));
  if (e.method == 8) {
    if (libdeflate_deflate_decompress(inflater, in, e.packed, buffer.data(), e.size, nullptr) !=
        LIBDEFLATE_SUCCESS) {
      stop(e.name, "damaged deflate data");
    }
  } else {
    if (e.packed != e.size) stop(e.name, "stored sizes differ");
    std::memcpy(buffer.data(), in, e.size);
  }
  if (crc32_gzip_refl(0, buffer.data(), e.size) != e.crc) stop(e.name, "CRC-32 mismatch");
  writeAll(fd, buffer.data(), e.size, scratch);
  walkStrings(buffer.data(), e.size, scratch, t);
}

// Above 4 MiB: ISA-L streaming through a fixed buffer into the file, the CRC
// kept by the inflater; then the walk over the file mapped back.
void largeEntry(const uint8_t* in, const DexEntry& e, int fd, const std::string& scratch,
                Totals& t) {
  if (e.method != 8) stop(e.name, "large stored entries are not handled here");
  if (e.packed > UINT32_MAX) stop(e.name, "compressed data above 4 GiB");
  auto state = std::make_unique<inflate_state>();
  isal_inflate_init(state.get());
  state->crc_flag = ISAL_GZIP_NO_HDR;
  state->next_in = const_cast<uint8_t*>(in);
  state->avail_in = static_cast<uint32_t>(e.packed);
  std::vector<uint8_t> chunk(kChunk);
  uint64_t total = 0;
  for (;;) {
    state->next_out = chunk.data();
    state->avail_out = kChunk;
    if (isal_inflate(state.get()) != ISAL_DECOMP_OK) stop(e.name, "damaged deflate data");
    const size_t produced = kChunk - state->avail_out;
    total += produced;
    writeAll(fd, chunk.data(), produced, scratch);
    if (state->block_state == ISAL_BLOCK_FINISH) break;
    if (produced == 0 && state->avail_in == 0) stop(e.name, "deflate data ends early");
  }
  if (total != e.size) stop(e.name, "size differs");
  if (state->crc != e.crc) stop(e.name, "CRC-32 mismatch");
  const Mapping back(scratch);
  walkStrings(back.data, back.size, scratch, t);
}

void oneArchive(const std::string& path, const std::string& folder, size_t& serial,
                libdeflate_decompressor* inflater, std::vector<uint8_t>& buffer, Totals& t) {
  const Mapping zip(path);
  for (const DexEntry& e : dexEntries(zip, path)) {
    if (e.local + 30 > zip.size || readLe32(zip.data + e.local) != 0x04034b50) {
      stop(path, "no local header");
    }
    const uint64_t start =
        e.local + 30 + readLe16(zip.data + e.local + 26) + readLe16(zip.data + e.local + 28);
    if (start + e.packed > zip.size) stop(path, "entry data past the end");
    if (e.method != 0 && e.method != 8) stop(path, "method not handled here");
    const std::string scratch = folder + "/" + std::to_string(++serial) + ".dex";
    const Fd fd{::open(scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644)};
    if (fd.fd < 0) stop(scratch, std::strerror(errno));
    if (e.size <= kMaxWholeInflate) {
      smallEntry(zip.data + start, e, fd.fd, scratch, inflater, buffer, t);
    } else {
      largeEntry(zip.data + start, e, fd.fd, scratch, t);
    }
    ::unlink(scratch.c_str());
    ++t.entries;
    t.dexBytes += e.size;
  }
  ++t.archives;
}

std::string extensionOf(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? "" : name.substr(dot);
}

// One pass over the folder: every .apk or .zip file in name order.
Totals floorRun(const std::string& folder) {
  Totals t;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    const std::string ext = extensionOf(name);
    if (ext == ".apk" || ext == ".zip") names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> inflater(
      libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
  std::vector<uint8_t> buffer;
  size_t serial = 0;
  for (const std::string& name : names) {
    oneArchive(folder + "/" + name, folder, serial, inflater.get(), buffer, t);
  }
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: bench_floor CORPUS RUNS WORKDIR\n");
    return 2;
  }
  const std::string corpus = fs::absolute(argv[1]).string();
  const int runs = std::stoi(argv[2]);
  const std::string work = fs::absolute(argv[3]).string();
  fs::create_directories(work);
  std::vector<double> times;
  Totals t;
  try {
    for (int run = 0; run < runs; ++run) {
      const std::string folder = freshCopy(corpus, work, "floor", run);
      const auto start = Clock::now();
      t = floorRun(folder);
      times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
      fs::remove_all(folder);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_floor: %s\n", e.what());
    return 1;
  }
  std::vector<double> sorted = times;
  std::sort(sorted.begin(), sorted.end());
  std::string all;
  for (const double s : times) all += (all.empty() ? "" : ", ") + std::to_string(s);
  std::printf(
      "{\"floor_s\": %.6f, \"floor_all_s\": [%s], \"archives\": %zu, \"dex_entries\": %zu, "
      "\"dex_bytes\": %llu, \"candidates\": %zu, \"protector_findings\": %zu, "
      "\"ad_findings\": %zu}\n",
      sorted.empty() ? 0.0 : sorted[sorted.size() / 2], all.c_str(), t.archives, t.entries,
      static_cast<unsigned long long>(t.dexBytes), t.candidates, t.protectors, t.ads);
  return 0;
}
