// Fuzz target: the dex string table reader and both matchers on arbitrary
// bytes, read as a dex file by getStringsCount and getStrings.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "base/failure.h"
#include "base/mapped_file.h"
#include "base/unique_fd.h"
#include "dex/signature_matching.h"
#include "dex/string_table_reader.h"

namespace {

const std::string& inputPath() {
  static const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/dex_reader_fuzz." + std::to_string(getpid());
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
    const MappedFile file(inputPath(), "fuzz");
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
