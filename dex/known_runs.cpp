// SPDX-License-Identifier: MIT
// The lookups of KnownRuns that go beyond the last run in file order: a
// binary search over the ascending runs, then the tree of the others; the
// suffix cells of a run worked out when it is first asked for.
#include "dex/known_runs.h"

#include <algorithm>
#include <cstring>

#include "dex/suffix_matches.h"

const KnownRun* KnownRuns::findBefore(uint64_t offset) const {
  auto after = std::upper_bound(ascending_.begin(), ascending_.end(), offset,
                                [](uint64_t at, const KnownRun& run) { return at < run.begin; });
  if (after != ascending_.begin() && offset < std::prev(after)->end) return &*std::prev(after);
  auto next = outOfOrder_.upper_bound(offset);
  if (next != outOfOrder_.begin() && offset < std::prev(next)->second.end) {
    return &std::prev(next)->second;
  }
  return nullptr;
}

void KnownRuns::addOutOfOrder(const KnownRun& run) {
  outOfOrder_.emplace(run.begin, run);
}

const std::vector<uint8_t>& KnownRuns::suffixes(const KnownRun& run, const uint8_t* data) {
  auto [at, isNew] = suffixes_.try_emplace(run.begin);
  if (isNew) at->second = suffixMatches(data + run.begin, data + run.end);
  return at->second;
}

void KnownRuns::useRun(const KnownRun& run, const uint8_t* data) {
  lastRun_ = run;
  lastCells_ = &suffixes(run, data);
}

uint64_t farRunBegin(const uint8_t* data, uint64_t offset) {
  const void* zero = memrchr(data, 0, offset);
  return zero == nullptr ? 0 : static_cast<uint64_t>(static_cast<const uint8_t*>(zero) - data) + 1;
}
