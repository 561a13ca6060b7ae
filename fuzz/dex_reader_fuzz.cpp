// SPDX-License-Identifier: MIT
// Fuzz target: the dex string table reader and both matchers on arbitrary
// bytes, read as a dex file by getStringsCount and getStrings; and, on short
// inputs, what suffixMatches knows of every suffix of each zero-free run
// against matching that suffix afresh.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/mapped_file.h"
#include "dex/signature_matching.h"
#include "dex/string_table_reader.h"
#include "dex/suffix_matches.h"
#include "fuzz/input_file.h"

namespace {

// Every suffix of every zero-free run of [data, data + size).
void checkSuffixes(const uint8_t* data, size_t size) {
  const uint8_t* const end = data + size;
  for (const uint8_t* begin = data; begin < end;) {
    const auto* zero = static_cast<const uint8_t*>(std::memchr(begin, 0, end - begin));
    const uint8_t* const runEnd = zero == nullptr ? end : zero;
    const std::vector<uint8_t> cells = suffixMatches(begin, runEnd);
    for (const uint8_t* p = begin; p < runEnd; ++p) {
      const StringMatch known = matchOfSuffix(cells[p - begin]);
      const StringMatch fresh = matchString({p, runEnd});
      if (known.protector != fresh.protector || known.ad != fresh.ad) std::abort();
    }
    begin = runEnd + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& input = writeInputFile("dex_reader_fuzz", data, size);
  try {
    const MappedFile file(input, "fuzz");
    getStrings(file, getStringsCount(file));
  } catch (const Failure&) {
  }
  // The matchers on the raw input as one string, too.
  const std::span<const uint8_t> bytes(data, size);
  (void)mayHoldSignature(bytes);
  CheckProtect(bytes);
  BytesToString(bytes);
  // Quadratic in a run's length: short inputs only.
  if (size <= 1024) checkSuffixes(data, size);
  return 0;
}
