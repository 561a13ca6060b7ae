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
  // Room for `runs` runs in increasing file order, made at once.
  void reserve(size_t runs) { ascending_.reserve(runs); }

  // The known run that holds the byte at `offset`, or nullptr.
  const KnownRun* find(uint64_t offset) const {
    // Every run not known yet that a well-formed dex file reaches starts
    // after the last one, and is told apart by this one comparison.
    if (ascending_.empty() || offset >= ascending_.back().end) return nullptr;
    return findBefore(offset);
  }

  // Records a run that holds no byte of a known run.
  void add(const KnownRun& run) {
    if (ascending_.empty() || run.begin >= ascending_.back().end) {
      ascending_.push_back(run);
    } else {
      addOutOfOrder(run);
    }
  }

  // The cell of suffixMatches for the string at `offset`, which lies in a
  // known run, or nothing when it lies in none.
  std::optional<uint8_t> suffixAt(uint64_t offset, const uint8_t* data) {
    if (offset < lastRun_.begin || offset >= lastRun_.end) {
      const KnownRun* run = find(offset);
      if (run == nullptr) return std::nullopt;
      useRun(*run, data);
    }
    return (*lastCells_)[offset - lastRun_.begin];
  }

 private:
  // find() for an offset before the end of the last run in file order.
  const KnownRun* findBefore(uint64_t offset) const;

  void addOutOfOrder(const KnownRun& run);

  // Makes `run` the one that suffixAt found last.
  void useRun(const KnownRun& run, const uint8_t* data);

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

// runBegin for a run that begins more than eight bytes before `offset`.
uint64_t farRunBegin(const uint8_t* data, uint64_t offset);

// Where the run of non-zero bytes that holds the byte at `offset` begins.
inline uint64_t runBegin(const uint8_t* data, uint64_t offset) {
  // Mostly a string's run begins at its length prefix, a byte or two before.
  for (uint64_t begin = offset; begin + 8 > offset; --begin) {
    if (begin == 0 || data[begin - 1] == 0) return begin;
  }
  return farRunBegin(data, offset - 8);
}
