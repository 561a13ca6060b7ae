// SPDX-License-Identifier: MIT
// Fuzz target: the ZIP reader on arbitrary bytes. Opens the input as an
// archive, reads every name and unpacks every entry into a memory file.
#include <sys/mman.h>

#include <cstdint>
#include <string>

#include "base/failure.h"
#include "fuzz/input_file.h"
#include "scan/check_assets.h"
#include "scan/zip_reader.h"
#include "testing/unique_fd.h"

namespace {

// Entries the fuzzer claims to be larger than this are not unpacked, to keep
// the target within the fuzzer's memory limit.
constexpr uint64_t kMaxUnpacked = 32 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& input = writeInputFile("zip_reader_fuzz", data, size);
  try {
    const ZipArchive archive(input);
    (void)assetVerdict(archive.entries());
    for (const ZipEntry& entry : archive.entries()) {
      (void)isDexEntryName(entry.name);
      if (entry.uncompressedSize > kMaxUnpacked) continue;
      const WrittenFile sink(NativeHandle(::memfd_create("entry", 0)));
      try {
        archive.unpack(entry, sink, "memfd");
      } catch (const Failure&) {
      }
    }
  } catch (const Failure&) {
  }
  return 0;
}
