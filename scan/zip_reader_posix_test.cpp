// SPDX-License-Identifier: MIT
// Tests of the ZIP reader that need POSIX: an archive cut short while it is
// mapped (Windows refuses to cut a mapped file), Info-ZIP's zip and unzip,
// and the peak memory of /proc.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

#include "scan/zip_reader_fixture.h"
#include "testing/unique_fd.h"

namespace {

// Another program cuts the archive short after it was opened: unpacking
// then fails, saying that the file changed, whatever the method and
// whether the entry's data or its local header went.
TEST_F(ZipReaderTest, AnArchiveCutShortAfterOpeningFailsSayingItChanged) {
  const std::string data = dexLike(512 << 10);
  struct Case {
    const char* what;
    std::vector<ZipFixtureEntry> entries;
    size_t index;
  };
  std::vector<Case> cases;
  for (uint16_t method : {0, 8, 12, 14}) {
    cases.push_back({"entry data cut", {{"classes.dex", data, method}}, 0});
    cases.push_back(
        {"local header gone", {{"classes.dex", data, method}, {"classes2.dex", "x", method}}, 1});
  }
  // Beyond the size inflated whole.
  cases.push_back({"streamed entry data cut", {{"classes.dex", dexLike(8 << 20)}}, 0});
  for (const Case& c : cases) {
    const std::string path = write(buildZip(c.entries));
    const ZipArchive archive(path);
    ASSERT_EQ(::truncate(path.c_str(), 4096), 0);
    std::string message = "no failure";
    try {
      unpacked(archive, c.index);
    } catch (const Failure& f) {
      message = f.what();
    }
    EXPECT_NE(message.find(path + ": the file changed or went away while it was read"),
              std::string::npos)
        << c.what << " (method " << c.entries[0].method << "): " << message;
  }
}

// Archives written by Info-ZIP's zip, read back as unzip reads them.
TEST_F(ZipReaderTest, AgreesWithUnzipOnRealArchives) {
  std::vector<std::string> archives;
  const std::string src = dir.file("src");
  std::filesystem::create_directories(src + "/assets/sub");
  writeBytes(src + "/classes.dex", sample());
  writeBytes(src + "/classes2.dex", sample() + "tail");
  writeBytes(src + "/assets/url", "http://example");
  writeBytes(src + "/assets/sub/extra.dex", std::string(100000, 'z'));
  const std::string made = dir.file("made.zip");
  ASSERT_EQ(std::system(("cd '" + src + "' && zip -q -r '" + made + "' . -x .").c_str()), 0);
  archives.push_back(made);
  const char* real = std::getenv("VELQUIST_REAL_APKS");
  if (real != nullptr && std::filesystem::is_directory(real)) {
    for (const auto& entry : std::filesystem::directory_iterator(real)) {
      if (entry.path().extension() == ".apk") archives.push_back(entry.path().string());
    }
  }
  const bool noRealApks = archives.size() == 1;
  for (const std::string& path : archives) {
    const ZipArchive archive(path);
    std::string listed;
    {
      std::unique_ptr<FILE, int (*)(FILE*)> pipe(
          ::popen(("zipinfo -1 '" + path + "'").c_str(), "r"), &::pclose);
      char buffer[4096];
      while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe.get())) listed.append(buffer, n);
    }
    std::string ours;
    for (const ZipEntry& e : archive.entries()) ours += e.name + "\n";
    EXPECT_EQ(ours, listed) << path;
    const std::string out = dir.file("unzipped");
    std::filesystem::remove_all(out);
    ASSERT_EQ(std::system(("unzip -qq -o '" + path + "' -d '" + out + "'").c_str()), 0) << path;
    for (size_t i = 0; i < archive.entries().size(); ++i) {
      const ZipEntry& e = archive.entries()[i];
      if (e.name.empty() || e.name.back() == '/') continue;
      EXPECT_EQ(unpacked(archive, i), readBytes(out + "/" + e.name)) << path << " " << e.name;
    }
  }
  if (noRealApks) {
    GTEST_SKIP() << "only the archive made by zip was compared: no real APKs in "
                 << (real != nullptr ? real : "$VELQUIST_REAL_APKS (not set)")
                 << " (scripts/fetch-real-apks.sh fetches them with npm)";
  }
}

// The peak resident memory of this process since `reset` was last called.
struct PeakMemory {
  static void reset() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
  }
  static uint64_t kib(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind(field, 0) == 0) return std::stoull(line.substr(std::strlen(field)));
    }
    return 0;
  }
};

// An LZMA entry whose properties claim a 4 GiB dictionary and that states
// it unpacks to 512 MiB: the dictionary stays at 256 MiB.
TEST_F(ZipReaderTest, AnLzmaDictionaryIsAtMost256MiB) {
  const uint64_t size = uint64_t{512} << 20;
  ZipFixtureEntry zeros{"classes.dex", "", 14};
  zeros.packed = zipLzmaOfZeros(size, 0xFFFFFFFF);
  zeros.crc32 = crc32OfZeros(size);
  zeros.uncompressedSize = size;
  const ZipArchive archive(write(buildZip({zeros})));
  EXPECT_LT(::lseek(UniqueFd(::open(archive.path().c_str(), O_RDONLY)).get(), 0, SEEK_END),
            512 << 10);
  UniqueFd sink(::open("/dev/null", O_WRONLY));
  PeakMemory::reset();
  const uint64_t before = PeakMemory::kib("VmRSS:");
  ASSERT_GT(before, 0u);
  ASSERT_LE(PeakMemory::kib("VmHWM:"), before + 1024);  // the peak was reset
  archive.unpack(archive.entries()[0], WrittenFile(NativeHandle(sink.release())), "/dev/null");
  const uint64_t grown = PeakMemory::kib("VmHWM:") - before;
  RecordProperty("peak_growth_kib", std::to_string(grown));
  EXPECT_LT(grown, uint64_t{300} << 10) << grown << " KiB";
}

}  // namespace
