// SPDX-License-Identifier: MIT
// The runs of non-zero bytes of one dex file that its strings were read
// from. A string runs from its first byte to the next zero, so it lies in one
// such run, and its findings depend only on its own bytes: a string that
// starts inside a known run is answered from what is known of that run
// instead of being read again. Runs met in increasing file order are kept as
// stretches of runs that follow each other with one zero byte between them:
// the strings of a well-formed dex file make one stretch, whatever their
// number. The runs met out of order are kept one by one in a search tree.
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
  // The known run that holds the byte at `offset` of the file at `data`, or
  // nothing.
  std::optional<KnownRun> find(uint64_t offset, const uint8_t* data) const {
    // Every run not known yet that a well-formed dex file reaches starts
    // after the last one, and is told apart by this one comparison.
    if (ascending_.empty() || offset >= ascending_.back().end) return std::nullopt;
    return findBefore(offset, data);
  }

  // Records a run that holds no byte of a known run.
  void add(const KnownRun& run) {
    if (ascending_.empty() || run.begin >= ascending_.back().end) {
      if (!ascending_.empty() && run.begin == ascending_.back().end + 1) {
        ascending_.back().end = run.end;  // right after the last one
      } else {
        ascending_.push_back(run);
      }
    } else {
      outOfOrder_.emplace(run.begin, run);
    }
  }

  // The cell of suffixMatches for the string at `offset`, which lies in a
  // known run, or nothing when it lies in none.
  std::optional<uint8_t> suffixAt(uint64_t offset, const uint8_t* data) {
    if (offset < lastRun_.begin || offset >= lastRun_.end) {
      const std::optional<KnownRun> run = find(offset, data);
      if (!run) return std::nullopt;
      useRun(*run, data);
    }
    return (*lastCells_)[offset - lastRun_.begin];
  }

 private:
  // find() for an offset before the end of the last stretch.
  std::optional<KnownRun> findBefore(uint64_t offset, const uint8_t* data) const;

  // Makes `run` the one that suffixAt found last, with its cells.
  void useRun(const KnownRun& run, const uint8_t* data);

  struct Cells {
    uint64_t end;  // of the run
    std::vector<uint8_t> cells;
  };

  std::vector<KnownRun> ascending_;          // stretches, each after the one before it
  std::map<uint64_t, KnownRun> outOfOrder_;  // by begin, all before ascending_.back()
  std::map<uint64_t, Cells> suffixes_;       // by the run's begin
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
