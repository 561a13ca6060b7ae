// SPDX-License-Identifier: MIT
// The byte search for the substrings of both signature tables: an index of
// the substrings by their first bytes, built once, and the scans over it.
#include "dex/signature_search.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include <emmintrin.h>

namespace {

// The substrings of both tables, grouped by their first four bytes. A
// position is a candidate when its first two bytes start some substring; its
// first four bytes then pick a group, its sixth byte must be one of the group's, and
// each substring of the group is compared by its first eight bytes as one
// word (the seven-byte one masked) before the rest.
struct Needle {
  uint64_t head;
  uint64_t mask;
  std::string_view text;
  bool protector;  // a row of kProtectorSignatures, else of kAdSignatures
  uint8_t row;     // its row number in that table
};

constexpr size_t shortestSubstring() {
  size_t shortest = SIZE_MAX;
  forEachSignatureRow([&shortest](const SignatureRow& row, bool, size_t) {
    shortest = std::min(shortest, row.substring.size());
  });
  return shortest;
}
constexpr size_t kShortestSubstring = shortestSubstring();
// A candidate's first four and its sixth byte are read before anything else.
static_assert(kShortestSubstring >= 6, "the filter reads six bytes at every candidate");

struct NeedleGroup {
  uint32_t head4;
  size_t first, count;  // its needles in SignatureIndex::needles
  bool sixthByte[256];  // the bytes at offset 5 of its needles
};

struct SignatureIndex {
  std::array<Needle, kSignatureRowCount> needles{};
  std::array<NeedleGroup, kSignatureRowCount> groups{};
  size_t groupCount = 0;
};

// The first min(8, n) bytes at p as one word, the others zero.
uint64_t headWord(const uint8_t* p, size_t n) {
  uint64_t word = 0;
  std::memcpy(&word, p, n < 8 ? n : 8);
  return word;
}

uint32_t load32(const uint8_t* p) {
  uint32_t word;
  std::memcpy(&word, p, 4);
  return word;
}

uint64_t load64(const uint8_t* p) {
  uint64_t word;
  std::memcpy(&word, p, 8);
  return word;
}

SignatureIndex makeIndex() {
  struct Text {
    std::string_view text;
    bool protector;
    uint8_t row;
  };
  std::vector<Text> texts;
  forEachSignatureRow([&texts](const SignatureRow& row, bool protector, size_t number) {
    texts.push_back({row.substring, protector, static_cast<uint8_t>(number)});
  });
  // Substrings with the same first four bytes (a group's load32 key) next to
  // each other.
  std::stable_sort(texts.begin(), texts.end(), [](const Text& a, const Text& b) {
    return a.text.substr(0, sizeof(uint32_t)) < b.text.substr(0, sizeof(uint32_t));
  });
  SignatureIndex index;
  for (size_t i = 0; i < texts.size(); ++i) {
    const auto* p = reinterpret_cast<const uint8_t*>(texts[i].text.data());
    const size_t n = std::min<size_t>(texts[i].text.size(), 8);
    const uint64_t mask = n == 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * n)) - 1;
    index.needles[i] = {headWord(p, n), mask, texts[i].text, texts[i].protector, texts[i].row};
    if (index.groupCount == 0 || index.groups[index.groupCount - 1].head4 != load32(p)) {
      index.groups[index.groupCount++] = {load32(p), i, 0, {}};
    }
    NeedleGroup& group = index.groups[index.groupCount - 1];
    ++group.count;
    group.sixthByte[p[5]] = true;
  }
  return index;
}

const SignatureIndex kIndex = makeIndex();

// The group of needles that may start at p, or nullptr when none can: p
// passes mayStartSignature and has at least kShortestSubstring (>= 6) bytes
// from it.
const NeedleGroup* groupAt(const uint8_t* p) {
  const uint32_t head4 = load32(p);
  for (size_t g = 0; g < kIndex.groupCount; ++g) {
    const NeedleGroup& group = kIndex.groups[g];
    if (group.head4 != head4) continue;
    return group.sixthByte[p[5]] ? &group : nullptr;
  }
  return nullptr;
}

// The needle occurs at p; `head` holds the first min(8, left) bytes there.
bool needleAt(const Needle& needle, const uint8_t* p, size_t left, uint64_t head) {
  return (head & needle.mask) == needle.head && needle.text.size() <= left &&
         (needle.text.size() <= 8 ||
          std::memcmp(p + 8, needle.text.data() + 8, needle.text.size() - 8) == 0);
}

// A substring of either table starts at p, under groupAt's conditions.
[[gnu::noinline]] bool signatureAt(const uint8_t* p, const uint8_t* end) {
  const NeedleGroup* group = groupAt(p);
  if (group == nullptr) return false;
  const size_t left = static_cast<size_t>(end - p);
  const uint64_t head = headWord(p, left);
  for (size_t i = group->first; i < group->first + group->count; ++i) {
    if (needleAt(kIndex.needles[i], p, left, head)) return true;
  }
  return false;
}

// Bit i set where byte i of `first` and byte i of `second` (the bytes one
// further on) are the first two of a substring, for i from 0 to 15. SSE2,
// which every x86-64 has: two compares a pair.
template <size_t... I>
[[gnu::always_inline]] inline unsigned pairsIn(__m128i first, __m128i second,
                                               std::index_sequence<I...>) {
  auto pair = [&](size_t i) {
    return _mm_and_si128(
        _mm_cmpeq_epi8(first, _mm_set1_epi8(static_cast<char>(kStartPairs.first[i]))),
        _mm_cmpeq_epi8(second, _mm_set1_epi8(static_cast<char>(kStartPairs.second[i]))));
  };
  __m128i hits = _mm_setzero_si128();
  ((hits = _mm_or_si128(hits, pair(I))), ...);
  return static_cast<unsigned>(_mm_movemask_epi8(hits));
}

[[gnu::always_inline]] inline unsigned pairsIn(__m128i first, __m128i second) {
  return pairsIn(first, second, std::make_index_sequence<kStartPairs.count>());
}

// The pairs of the positions p to p + 15; reads p[0] to p[16].
[[gnu::always_inline]] inline unsigned pairsAt(const uint8_t* p) {
  return pairsIn(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1)));
}

// The pairs of the n bytes at p, 7 <= n <= 16, read as two words each and
// put together in registers (a copy through memory would cost a stalled
// load): the bytes after the n read as zeros, which start no pair.
[[gnu::always_inline]] inline unsigned pairsOfShort(const uint8_t* p, size_t n) {
  uint64_t low, high = 0;
  if (n >= 8) {
    low = load64(p);
    // Bytes 8 to n - 1: the top n - 8 of the last eight.
    if (n > 8) high = load64(p + n - 8) >> (8 * (16 - n));
  } else {
    low = load32(p) | uint64_t{load32(p + n - 4)} << (8 * (n - 4));
  }
  const __m128i first = _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
  return pairsIn(first, _mm_srli_si128(first, 1));
}

// Whether a substring starts at one of the positions p + i whose bit i is set
// in `hits`, up to lastStart (end minus the shortest substring).
[[gnu::always_inline]] inline bool signatureAtAny(unsigned hits, const uint8_t* p,
                                                  const uint8_t* lastStart, const uint8_t* end) {
  for (; hits != 0; hits &= hits - 1) {
    const uint8_t* const at = p + __builtin_ctz(hits);
    if (at > lastStart) return false;
    if (signatureAt(at, end)) return true;
  }
  return false;
}

}  // namespace

RowsAt rowsStartingAt(const uint8_t* p, const uint8_t* end) {
  RowsAt rows;
  const size_t left = static_cast<size_t>(end - p);
  if (left < kShortestSubstring || !mayStartSignature(p)) return rows;
  const NeedleGroup* group = groupAt(p);
  if (group == nullptr) return rows;
  const uint64_t head = headWord(p, left);
  for (size_t i = group->first; i < group->first + group->count; ++i) {
    const Needle& needle = kIndex.needles[i];
    if (!needleAt(needle, p, left, head)) continue;
    uint8_t& best = needle.protector ? rows.protector : rows.ad;
    best = std::min(best, needle.row);
  }
  return rows;
}

bool mayHoldSignature(std::span<const uint8_t> bytes) {
  if (bytes.size() < kShortestSubstring) return false;
  const uint8_t* p = bytes.data();
  const uint8_t* const end = p + bytes.size();
  const uint8_t* const lastStart = end - kShortestSubstring;
  // Sixteen positions at a time, while their seventeen bytes are there.
  for (; end - p >= 17; p += 16) {
    if (signatureAtAny(pairsAt(p), p, lastStart, end)) return true;
  }
  if (p > lastStart) return false;
  // The last positions, fewer than seventeen bytes from the end, and at least
  // the shortest substring's seven.
  if (bytes.size() >= 17) {
    // Sixteen positions that end where the string does, without those seen.
    const uint8_t* const from = end - 17;
    return signatureAtAny(pairsAt(from) >> (p - from), p, lastStart, end);
  }
  // A string of 7 to 16 bytes.
  static_assert(kShortestSubstring >= 7, "a short string has seven bytes and more");
  return signatureAtAny(pairsOfShort(p, static_cast<size_t>(end - p)), p, lastStart, end);
}

const SignatureRow* firstRowWithin(std::span<const SignatureRow> table,
                                   std::span<const uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  for (const SignatureRow& row : table) {
    if (text.find(row.substring) != std::string_view::npos) return &row;
  }
  return nullptr;
}
