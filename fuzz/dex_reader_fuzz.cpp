// SPDX-License-Identifier: MIT
// Fuzz target: the dex string table reader and both matchers on arbitrary
// bytes, read as a dex file by getStringsCount and getStrings, from the file
// and from memory; the quick test of the byte search against plain
// std::string_view::find; and,
// on short inputs, what suffixMatches knows of every suffix of each zero-free
// run against matching that suffix afresh.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/mapped_file.h"
#include "dex/signature_matching.h"
#include "dex/signature_search.h"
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
      if (known.protector != firstMatchingRow(kProtectorSignatures, {p, runEnd}) ||
          known.ad != firstMatchingRow(kAdSignatures, {p, runEnd})) {
        std::abort();
      }
    }
    begin = runEnd + 1;
  }
}

// The first row of `table` that std::string_view::find finds in `text`.
const SignatureRow* plainFirstRow(std::span<const SignatureRow> table, std::string_view text) {
  for (const SignatureRow& row : table) {
    if (text.find(row.substring) != std::string_view::npos) return &row;
  }
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& input = writeInputFile("dex_reader_fuzz", data, size);
  try {
    const MappedFile file(input, "fuzz");
    getStrings(file, getStringsCount(file));
  } catch (const Failure&) {
  }
  try {
    const DexBytes inMemory(data, size, "fuzz input");
    getStrings(inMemory, getStringsCount(inMemory));
  } catch (const Failure&) {
  }
  // The search and the matchers on the raw input as one string, too.
  const std::span<const uint8_t> bytes(data, size);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const bool holds = plainFirstRow(kProtectorSignatures, text) != nullptr ||
                     plainFirstRow(kAdSignatures, text) != nullptr;
  if (mayHoldSignature(bytes) != holds) std::abort();
  CheckProtect(bytes);
  BytesToString(bytes);
  // Quadratic in a run's length: short inputs only.
  if (size <= 1024) checkSuffixes(data, size);
  return 0;
}
