// SPDX-License-Identifier: MIT
// Throughput of the dex string scan (getStringsCount + getStrings with both
// matchers) over real dex files, mapped and from copies in memory, against
// reading the same files once with a CRC-32 pass, in the same run.
// Usage: dex_scan_bench FILE.dex...
#include <libdeflate.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "base/mapped_file.h"
#include "dex/dex_bytes.h"
#include "dex/string_table_reader.h"

namespace {

double seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Takes its own copy, so sorting leaves the caller's run order alone. The vector must not be
// empty; with 15 values it returns index 7, the eighth smallest.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // The last argument 0 keeps a platform already set in the environment. QApplication reads the
  // variable as it is constructed, so this has to come first.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: dex_scan_bench FILE.dex...\n");
    return 2;
  }
  const std::string tmp = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
  if (chdir(tmp.c_str()) != 0) return 1;
  buildMainWindow();
  root->show();
  std::vector<std::string> files(argv + 1, argv + argc);
  size_t bytes = 0, strings = 0;
  for (const std::string& f : files) {
    const MappedFile file(f, "bench");
    bytes += file.size();
    strings += getStringsCount(file);
  }
  // The same bytes held in memory, as an unpacked entry is.
  std::vector<std::vector<uint8_t>> copies;
  // Copying reads every byte, so each file has been read in full once before the first timed run.
  for (const std::string& f : files) {
    const MappedFile file(f, "bench");
    copies.emplace_back(file.data(), file.data() + file.size());
  }
  std::vector<double> crcTimes, scanTimes, memoryTimes;
  // XORed over all runs and printed, so the checksum work has a visible result. The run count is
  // odd; with an even one each file's CRC would cancel to 0.
  uint32_t crc = 0;
  // The three passes alternate within a run, so a slow spell of the machine tends to touch them
  // all rather than one.
  for (int run = 0; run < 15; ++run) {
    auto t0 = std::chrono::steady_clock::now();
    for (const std::string& f : files) {
      const MappedFile file(f, "bench");
      crc ^= libdeflate_crc32(0, file.data(), file.size());
    }
    auto t1 = std::chrono::steady_clock::now();
    for (const std::string& f : files) {
      // Opening and mapping are inside the timed span, as in the CRC pass, so the two compare like
      // for like.
      const MappedFile file(f, "bench");
      getStrings(file, getStringsCount(file));
    }
    auto t2 = std::chrono::steady_clock::now();
    for (size_t i = 0; i < copies.size(); ++i) {
      // This name hides the byte total of the outer scope. copies was filled in the order of
      // files, so index i names the right one.
      const DexBytes bytes(copies[i].data(), copies[i].size(), files[i]);
      getStrings(bytes, getStringsCount(bytes));
    }
    auto t3 = std::chrono::steady_clock::now();
    crcTimes.push_back(seconds(t1 - t0));
    scanTimes.push_back(seconds(t2 - t1));
    memoryTimes.push_back(seconds(t3 - t2));
  }
  const double c = median(crcTimes), s = median(scanTimes), m = median(memoryTimes);
  std::printf("%zu files, %.1f MB, %zu strings (crc %08x)\n", files.size(), bytes / 1e6, strings,
              crc);
  // Times are in seconds and MB is 10^6 bytes: 50 MB in 0.02 s prints 20.00 ms and 2500 MB/s.
  std::printf("read + CRC-32 pass: %7.2f ms  (%6.0f MB/s)\n", c * 1e3, bytes / c / 1e6);
  std::printf("string scan:        %7.2f ms  (%6.0f MB/s, %.1f M strings/s)\n", s * 1e3,
              bytes / s / 1e6, strings / s / 1e6);
  std::printf("scan from memory:   %7.2f ms  (%6.0f MB/s)\n", m * 1e3, bytes / m / 1e6);
  std::printf("scan / CRC pass:    %7.2f\n", s / c);
  return 0;
}
