// SPDX-License-Identifier: MIT
// CheckProtect, BytesToString and the one-pass signature filter.
#include "dex/signature_matching.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/append_log.h"
#include "base/utf8.h"

namespace {

std::string_view asText(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The substrings of both tables, grouped by their first four bytes. A
// position is a candidate when its byte starts some substring; its first four
// bytes then pick a group, its sixth byte must be one of the group's, and
// each substring of the group is compared by its first eight bytes as one
// word (the seven-byte one masked) before the rest.
struct Needle {
  uint64_t head;
  uint64_t mask;
  std::string_view text;
  bool protector;  // a row of kProtectorSignatures, else of kAdSignatures
  uint8_t row;     // its row number in that table
};

constexpr size_t kNeedleCount = std::size(kProtectorSignatures) + std::size(kAdSignatures);

constexpr size_t shortestSubstring() {
  size_t shortest = SIZE_MAX;
  for (const SignatureRow& row : kProtectorSignatures)
    shortest = std::min(shortest, row.substring.size());
  for (const SignatureRow& row : kAdSignatures) shortest = std::min(shortest, row.substring.size());
  return shortest;
}
// A candidate's first four and its sixth byte are read before anything else.
static_assert(shortestSubstring() >= 6, "the filter reads six bytes at every candidate");

struct NeedleGroup {
  uint32_t head4;
  size_t first, count;  // its needles in SignatureIndex::needles
  bool sixthByte[256];  // the bytes at offset 5 of its needles
};

struct SignatureIndex {
  std::array<Needle, kNeedleCount> needles{};
  std::array<NeedleGroup, kNeedleCount> groups{};
  size_t groupCount = 0;
  bool isStart[256] = {};
  std::array<uint8_t, kNeedleCount> startBytes{};  // the distinct first bytes
  size_t startCount = 0;
  size_t shortest = SIZE_MAX;
};

// The first min(8, n) bytes at p as one word, the others zero.
uint64_t headWord(const uint8_t* p, size_t n) {
  uint64_t word = 0;
  std::memcpy(&word, p, n < 8 ? n : 8);
  return word;
}

uint32_t head4Of(const uint8_t* p) {
  uint32_t head;
  std::memcpy(&head, p, 4);
  return head;
}

SignatureIndex makeIndex() {
  struct Text {
    std::string_view text;
    bool protector;
    uint8_t row;
  };
  std::vector<Text> texts;
  for (size_t r = 0; r < std::size(kProtectorSignatures); ++r) {
    texts.push_back({kProtectorSignatures[r].substring, true, static_cast<uint8_t>(r)});
  }
  for (size_t r = 0; r < std::size(kAdSignatures); ++r) {
    texts.push_back({kAdSignatures[r].substring, false, static_cast<uint8_t>(r)});
  }
  // Substrings with the same first four bytes next to each other.
  std::stable_sort(texts.begin(), texts.end(), [](const Text& a, const Text& b) {
    return a.text.substr(0, 4) < b.text.substr(0, 4);
  });
  SignatureIndex index;
  for (size_t i = 0; i < texts.size(); ++i) {
    const auto* p = reinterpret_cast<const uint8_t*>(texts[i].text.data());
    const size_t n = std::min<size_t>(texts[i].text.size(), 8);
    const uint64_t mask = n == 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * n)) - 1;
    index.needles[i] = {headWord(p, n), mask, texts[i].text, texts[i].protector, texts[i].row};
    if (index.groupCount == 0 || index.groups[index.groupCount - 1].head4 != head4Of(p)) {
      index.groups[index.groupCount++] = {head4Of(p), i, 0, {}};
    }
    NeedleGroup& group = index.groups[index.groupCount - 1];
    ++group.count;
    group.sixthByte[p[5]] = true;
    if (!index.isStart[p[0]]) index.startBytes[index.startCount++] = p[0];
    index.isStart[p[0]] = true;
    index.shortest = std::min(index.shortest, texts[i].text.size());
  }
  return index;
}

const SignatureIndex kIndex = makeIndex();

// The group of needles that may start at p, or nullptr when none can: p
// passes mayStartSignature and has at least kIndex.shortest (>= 6) bytes
// from it.
const NeedleGroup* groupAt(const uint8_t* p) {
  const uint32_t head4 = head4Of(p);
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
bool signatureAt(const uint8_t* p, const uint8_t* end) {
  const NeedleGroup* group = groupAt(p);
  if (group == nullptr) return false;
  const size_t left = static_cast<size_t>(end - p);
  const uint64_t head = headWord(p, left);
  for (size_t i = group->first; i < group->first + group->count; ++i) {
    if (needleAt(kIndex.needles[i], p, left, head)) return true;
  }
  return false;
}

// The first row of `table` whose substring occurs in `text`, valid UTF-8:
// there a byte occurrence of a substring that starts with an ASCII byte is
// an occurrence of its code points.
const SignatureRow* firstRowIn(std::span<const SignatureRow> table, std::string_view text) {
  for (const SignatureRow& row : table) {
    if (text.find(row.substring) != std::string_view::npos) return &row;
  }
  return nullptr;
}

// The protector finding of `row`, or the ad finding.
void appendFinding(const SignatureRow* row, bool protector) {
  try {
    if (row == nullptr) return;
    if (protector) {
      AppendLog(std::string(row->message) + "\n" + kUnpackReminder + "\n");
    } else {
      AppendLog(std::string(row->message) + "\n");
    }
  } catch (...) {
    // A matcher never fails the run: the string just yields no line.
  }
}

// Bit 7 of each byte of the result is set where x has a zero byte, and may
// be set above it (borrows): exact enough to skip words with no candidate.
uint64_t zeroBytes(uint64_t x) {
  return (x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull;
}

}  // namespace

const SignatureRow* firstMatchingRow(std::span<const SignatureRow> table,
                                     std::span<const uint8_t> bytes) {
  if (!isStrictUtf8(bytes.data(), bytes.data() + bytes.size())) return nullptr;
  return firstRowIn(table, asText(bytes));
}

StringMatch matchString(std::span<const uint8_t> bytes) {
  if (!isStrictUtf8(bytes.data(), bytes.data() + bytes.size())) return {};
  const std::string_view text = asText(bytes);
  return {firstRowIn(kProtectorSignatures, text), firstRowIn(kAdSignatures, text)};
}

// Finding the row throws nothing; appendFinding catches what its append throws.
void CheckProtect(std::span<const uint8_t> bytes) {
  CheckProtect(firstMatchingRow(kProtectorSignatures, bytes));
}

void BytesToString(std::span<const uint8_t> bytes) {
  BytesToString(firstMatchingRow(kAdSignatures, bytes));
}

void CheckProtect(const SignatureRow* row) {
  appendFinding(row, true);
}

void BytesToString(const SignatureRow* row) {
  appendFinding(row, false);
}

RowsAt rowsStartingAt(const uint8_t* p, const uint8_t* end) {
  RowsAt rows;
  const size_t left = static_cast<size_t>(end - p);
  if (left < kIndex.shortest || !mayStartSignature(p)) return rows;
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
  if (bytes.size() < kIndex.shortest) return false;
  const uint8_t* p = bytes.data();
  const uint8_t* const end = p + bytes.size();
  const uint8_t* const lastStart = end - kIndex.shortest;
  // Eight positions at a time, skipping words that hold no byte a substring
  // starts with.
  for (; lastStart - p >= 8; p += 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    uint64_t candidates = 0;
    for (size_t i = 0; i < kIndex.startCount; ++i) {
      candidates |= zeroBytes(word ^ (0x0101010101010101ull * kIndex.startBytes[i]));
    }
    while (candidates != 0) {
      const uint8_t* at = p + __builtin_ctzll(candidates) / 8;
      if (mayStartSignature(at) && signatureAt(at, end)) return true;
      candidates &= candidates - 1;
    }
  }
  for (; p <= lastStart; ++p) {
    if (mayStartSignature(p) && signatureAt(p, end)) return true;
  }
  return false;
}
