// SPDX-License-Identifier: MIT
// KnownRuns and runBegin.
#include "dex/known_runs.h"

#include <algorithm>
#include <cstring>

#include "dex/suffix_matches.h"

const KnownRun* KnownRuns::find(uint64_t offset) const {
  // Every run not known yet that a well-formed dex file reaches starts after
  // the last one, and is told apart by one comparison.
  if (ascending_.empty() || offset >= ascending_.back().end) return nullptr;
  auto after = std::upper_bound(ascending_.begin(), ascending_.end(), offset,
                                [](uint64_t at, const KnownRun& run) { return at < run.begin; });
  if (after != ascending_.begin() && offset < std::prev(after)->end) return &*std::prev(after);
  auto next = outOfOrder_.upper_bound(offset);
  if (next != outOfOrder_.begin() && offset < std::prev(next)->second.end) {
    return &std::prev(next)->second;
  }
  return nullptr;
}

void KnownRuns::add(const KnownRun& run) {
  if (ascending_.empty() || run.begin >= ascending_.back().end) {
    ascending_.push_back(run);
  } else {
    outOfOrder_.emplace(run.begin, run);
  }
}

const std::vector<uint8_t>& KnownRuns::suffixes(const KnownRun& run, const uint8_t* data) {
  auto [at, isNew] = suffixes_.try_emplace(run.begin);
  if (isNew) at->second = suffixMatches(data + run.begin, data + run.end);
  return at->second;
}

std::optional<uint8_t> KnownRuns::suffixAt(uint64_t offset, const uint8_t* data) {
  if (offset < lastRun_.begin || offset >= lastRun_.end) {
    const KnownRun* run = find(offset);
    if (run == nullptr) return std::nullopt;
    lastRun_ = *run;
    lastCells_ = &suffixes(*run, data);
  }
  return (*lastCells_)[offset - lastRun_.begin];
}

uint64_t runBegin(const uint8_t* data, uint64_t offset) {
  // Mostly a string's run begins at its length prefix, a byte or two before.
  uint64_t begin = offset;
  for (int i = 0; i < 8; ++i) {
    if (begin == 0 || data[begin - 1] == 0) return begin;
    --begin;
  }
  const void* zero = memrchr(data, 0, begin);
  return zero == nullptr ? 0 : static_cast<uint64_t>(static_cast<const uint8_t*>(zero) - data) + 1;
}
