// Fuzz target: the ZIP reader on arbitrary bytes. Opens the input as an
// archive, reads every name and unpacks every entry into a memory file.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/failure.h"
#include "base/unique_fd.h"
#include "scan/archive_inspection.h"
#include "scan/zip_reader.h"

namespace {

// Entries the fuzzer claims to be larger than this are not unpacked, to keep
// the target within the fuzzer's memory limit.
constexpr uint64_t kMaxUnpacked = 32 << 20;

const std::string& inputPath() {
  static const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/zip_reader_fuzz." + std::to_string(getpid());
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    UniqueFd out(::open(inputPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
    if (!out.valid() || ::write(out.get(), data, size) != static_cast<ssize_t>(size)) abort();
  }
  try {
    const ZipArchive archive(inputPath());
    (void)assetVerdict(archive.entries());
    for (const ZipEntry& entry : archive.entries()) {
      (void)isDexEntryName(entry.name);
      if (entry.uncompressedSize > kMaxUnpacked) continue;
      UniqueFd sink(::memfd_create("entry", 0));
      try {
        archive.unpack(entry, sink.get(), "memfd");
      } catch (const Failure&) {
      }
    }
  } catch (const Failure&) {
  }
  return 0;
}
