// SPDX-License-Identifier: MIT
// Fuzz target: the dex string table reader and both matchers on arbitrary
// bytes, read as a dex file by getStringsCount and getStrings.

#include <cstdint>
#include <span>
#include <string>

#include "base/failure.h"
#include "base/mapped_file.h"
#include "dex/signature_matching.h"
#include "dex/string_table_reader.h"
#include "fuzz/input_file.h"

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
  return 0;
}
