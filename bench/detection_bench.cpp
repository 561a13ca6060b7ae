// SPDX-License-Identifier: MIT
// Benchmark of whole detection runs on a corpus folder, with the real log
// pane on the offscreen platform. Each repetition links the corpus files into
// a fresh folder and runs:
//  - a whole run (runDetection), timing the wall time and the longest
//    stretch between two appends (the longest time the window can't react);
//  - unless --whole-only, the same steps one by one, timing unpack-and-write
//    (open, verdict, extractDex), the string scan (getStringsCount +
//    getStrings, with the findings' appends) and the other appends, and
//    counting the dex bytes unpacked.
// A step-by-step run that fails is counted and reported, and the next one
// goes on; a whole run that fails says so on stderr (runDetection's line).
// Prints one JSON object with medians.
// Usage: detection_bench CORPUS RUNS WORKDIR [--whole-only]
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QTextDocument>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "base/append_log.h"
#include "base/mapped_file.h"
#include "bench/fresh_copy.h"
#include "dex/string_table_reader.h"
#include "scan/banner_line.h"
#include "scan/check_assets.h"
#include "scan/detection_run.h"
#include "scan/extension_rule.h"
#include "scan/scan_folder.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double residentMiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024;
  }
  return 0;
}

struct Staged {
  double unpack = 0, scan = 0, appends = 0;
  uint64_t dexBytes = 0, largestDex = 0;
  std::string failure;  // what ended the run, if anything did
};

// A string as a JSON string literal.
std::string jsonString(const std::string& s) {
  std::string out = "\"";
  for (const unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Traverse's steps one by one, timed.
void stagedSteps(const ScanFolder& wjpath, ScratchList& scratch, Staged& s) {
  CheckZip(wjpath);
  for (const std::string& name : listFolder(wjpath)) {
    if (extensionOf(name) != ".zip") continue;
    DeleDex(scratch);
    auto t = Clock::now();
    AppendLog(bannerLine(rootOf(name)));
    s.appends += since(t);
    t = Clock::now();
    const ZipArchive archive(wjpath, name, wjpath.pathOf(name));
    const std::string verdict = assetVerdict(archive.entries());
    extractDex(archive, wjpath.path(), scratch);
    s.unpack += since(t);
    t = Clock::now();
    AppendLog(verdict + "\n");
    AppendLog("接下来开始检测dex文件\n(若无输出则表示可能不存在引流配置)\n");
    s.appends += since(t);
    for (const ScratchFile& dex : scratch) {
      t = Clock::now();
      const MappedFile file(scratch.folder(), dex.name, dex.path, "bench");
      getStrings(file, getStringsCount(file));
      s.scan += since(t);
      s.dexBytes += file.size();
      s.largestDex = std::max<uint64_t>(s.largestDex, file.size());
    }
  }
  DeleDex(scratch);
}

// The steps one by one; a failure ends the run as it ends a whole run:
// recorded, scratch files removed.
Staged stagedRun(const std::string& wjpath) {
  Staged s;
  try {
    const ScanFolder folder(wjpath);
    ScratchList scratch(folder);  // removes what is left on a failure
    stagedSteps(folder, scratch, s);
  } catch (const std::exception& e) {
    s.failure = e.what();
  }
  return s;
}

// Runs f with standard error going to a file, and returns what was written
// there: runDetection reports a failure on stderr.
template <typename F>
std::string capturingStderr(F f) {
  std::fflush(stderr);
  const int saved = ::dup(2);
  FILE* capture = std::tmpfile();
  ::dup2(::fileno(capture), 2);
  f();
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  std::string text;
  std::rewind(capture);
  for (int c; (c = std::fgetc(capture)) != EOF;) text += static_cast<char>(c);
  std::fclose(capture);
  std::fputs(text.c_str(), stderr);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  const bool wholeOnly = argc == 5 && std::string(argv[4]) == "--whole-only";
  if (argc != 4 && !wholeOnly) {
    std::fprintf(stderr, "usage: detection_bench CORPUS RUNS WORKDIR [--whole-only]\n");
    return 2;
  }
  const std::string corpus = fs::absolute(argv[1]).string();
  const int runs = std::stoi(argv[2]);
  const std::string work = fs::absolute(argv[3]).string();
  fs::create_directories(work);
  if (chdir(work.c_str()) != 0) return 1;
  buildMainWindow();
  root->show();
  QCoreApplication::processEvents();

  // Every append inserts into the document: its time stamps mark the moments
  // the window could react.
  std::vector<Clock::time_point> appendTimes;
  QObject::connect(EditText2->document(), &QTextDocument::contentsChange,
                   [&](int, int, int) { appendTimes.push_back(Clock::now()); });

  const double idle = residentMiB();
  std::vector<double> wall, longest, unpack, scan, appends;
  uint64_t dexBytes = 0, largestDex = 0;
  size_t archives = 0, appendCount = 0, lines = 0;
  int wholeFailures = 0, stagedFailures = 0;
  std::string failure;
  for (int run = 0; run < runs; ++run) {
    {
      const std::string folder = freshCopy(corpus, work, "run", run);
      archives = std::distance(fs::directory_iterator(folder), fs::directory_iterator());
      appendTimes.clear();
      const auto start = Clock::now();
      const std::string said = capturingStderr([&] { runDetection(folder); });
      const auto end = Clock::now();
      if (said.find("velquist:") != std::string::npos) {
        ++wholeFailures;
        if (failure.empty()) failure = said.substr(0, said.find('\n'));
      }
      wall.push_back(std::chrono::duration<double>(end - start).count());
      appendCount = appendTimes.size();
      lines = static_cast<size_t>(EditText2->document()->blockCount());
      double gap = 0;
      auto last = start;
      for (const auto& t : appendTimes) {
        gap = std::max(gap, std::chrono::duration<double>(t - last).count());
        last = t;
      }
      gap = std::max(gap, std::chrono::duration<double>(end - last).count());
      longest.push_back(gap);
      fs::remove_all(folder);
      EditText2->clear();
    }
    if (!wholeOnly) {
      const std::string folder = freshCopy(corpus, work, "run", run);
      const Staged s = stagedRun(folder);
      if (!s.failure.empty()) {
        ++stagedFailures;
        std::fprintf(stderr, "detection_bench: step-by-step run ended: %s\n", s.failure.c_str());
        if (failure.empty()) failure = s.failure;
      }
      unpack.push_back(s.unpack);
      scan.push_back(s.scan);
      appends.push_back(s.appends);
      dexBytes = s.dexBytes;
      largestDex = s.largestDex;
      fs::remove_all(folder);
      EditText2->clear();
    }
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const double peak = usage.ru_maxrss / 1024.0;
  std::string all;
  for (const double w : wall) all += (all.empty() ? "" : ", ") + std::to_string(w);
  std::printf(
      "{\"archives\": %zu, \"dex_bytes\": %llu, \"largest_dex_bytes\": %llu, \"runs\": %d, "
      "\"ours_s\": %.6f, \"ours_all_s\": [%s], \"unpack_write_s\": %.6f, \"string_scan_s\": %.6f, "
      "\"appends_s\": %.6f, \"appends_per_run\": %zu, \"lines_per_run\": %zu, "
      "\"longest_without_append_s\": %.6f, \"idle_rss_mib\": %.1f, \"peak_rss_mib\": %.1f, "
      "\"staged\": %s, \"whole_failures\": %d, \"staged_failures\": %d, \"failure\": %s}\n",
      archives, static_cast<unsigned long long>(dexBytes),
      static_cast<unsigned long long>(largestDex), runs, median(wall), all.c_str(), median(unpack),
      median(scan), median(appends), appendCount, lines, median(longest), idle, peak,
      wholeOnly ? "false" : "true", wholeFailures, stagedFailures,
      failure.empty() ? "null" : jsonString(failure).c_str());
  return 0;
}
