// SPDX-License-Identifier: MIT
// The runs of non-zero bytes of one dex file that its strings were read
// from. A string runs from its first byte to the next zero, so it lies in one
// such run, and its findings depend only on its own bytes: a string that
// starts inside a known run is answered from what is known of that run
// instead of being read again. Runs met in increasing file order (as in every
// well-formed dex file) are kept in one sorted list; the others, met out of
// order, in a search tree.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

// [begin, end) of the file: non-zero bytes, a zero byte at `end` and at
// begin - 1 (or begin is 0).
struct KnownRun {
  uint64_t begin, end;
};

class KnownRuns {
 public:
  // The known run that holds the byte at `offset`, or nullptr.
  const KnownRun* find(uint64_t offset) const;

  // Records a run that holds no byte of a known run.
  void add(const KnownRun& run);

  // The cell of suffixMatches for the string at `offset`, which lies in a
  // known run, or nothing when it lies in none.
  std::optional<uint8_t> suffixAt(uint64_t offset, const uint8_t* data);

 private:
  // suffixMatches of `run` (a known run of the file at `data`), worked out
  // when first asked for.
  const std::vector<uint8_t>& suffixes(const KnownRun& run, const uint8_t* data);

  std::vector<KnownRun> ascending_;                    // each after the one before it
  std::map<uint64_t, KnownRun> outOfOrder_;            // by begin, all before ascending_.back()
  std::map<uint64_t, std::vector<uint8_t>> suffixes_;  // by begin
  // The run that suffixAt found last, and its cells: strings that share a
  // run mostly come one after another.
  KnownRun lastRun_{0, 0};
  const std::vector<uint8_t>* lastCells_ = nullptr;
};

// Where the run of non-zero bytes that holds the byte at `offset` begins.
uint64_t runBegin(const uint8_t* data, uint64_t offset);
