// SPDX-License-Identifier: MIT
// The lookups of KnownRuns behind the last stretch: the run found last, the
// runs whose suffix cells were worked out, then a binary search over the
// stretches, where a run is told by the zero bytes around it, then the tree
// of the runs met out of order. A run's cells are worked out once, when a
// string inside it is first asked for.
#include "dex/known_runs.h"

#include <algorithm>
#include <cstring>

#include "dex/suffix_matches.h"

std::optional<KnownRun> KnownRuns::findBefore(uint64_t offset, const uint8_t* data) const {
  if (offset >= lastRun_.begin && offset < lastRun_.end) return lastRun_;
  auto cells = suffixes_.upper_bound(offset);
  if (cells != suffixes_.begin() && offset < std::prev(cells)->second.end) {
    return KnownRun{std::prev(cells)->first, std::prev(cells)->second.end};
  }
  auto after = std::upper_bound(ascending_.begin(), ascending_.end(), offset,
                                [](uint64_t at, const KnownRun& run) { return at < run.begin; });
  if (after != ascending_.begin() && offset < std::prev(after)->end) {
    // Inside a stretch: on a zero between two of its runs, or in the run
    // that the zeros before and after `offset` bound.
    if (data[offset] == 0) return std::nullopt;
    const uint64_t stretchEnd = std::prev(after)->end;
    const auto* zero =
        static_cast<const uint8_t*>(std::memchr(data + offset, 0, stretchEnd - offset));
    return KnownRun{runBegin(data, offset),
                    zero == nullptr ? stretchEnd : static_cast<uint64_t>(zero - data)};
  }
  auto next = outOfOrder_.upper_bound(offset);
  if (next != outOfOrder_.begin() && offset < std::prev(next)->second.end) {
    return std::prev(next)->second;
  }
  return std::nullopt;
}

void KnownRuns::useRun(const KnownRun& run, const uint8_t* data) {
  auto [at, isNew] = suffixes_.try_emplace(run.begin);
  if (isNew) at->second = {run.end, suffixMatches(data + run.begin, data + run.end)};
  lastRun_ = {run.begin, at->second.end};
  lastCells_ = &at->second.cells;
}

uint64_t farRunBegin(const uint8_t* data, uint64_t offset) {
  // Backwards from `offset`, eight bytes at a time while none is zero (a
  // word has a zero byte where (w - 0x01..01) & ~w & 0x80..80 is not 0),
  // then byte by byte (glibc's memrchr would do it, but the Windows C
  // runtime has none).
  constexpr uint64_t kOnes = 0x0101010101010101, kHighs = 0x8080808080808080;
  uint64_t at = offset;
  while (at >= 8) {
    uint64_t word;
    std::memcpy(&word, data + at - 8, 8);
    if (((word - kOnes) & ~word & kHighs) != 0) break;
    at -= 8;
  }
  while (at > 0 && data[at - 1] != 0) --at;
  return at;
}
