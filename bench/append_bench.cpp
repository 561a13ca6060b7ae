// SPDX-License-Identifier: MIT
// Benchmark of AppendLog with the real window on the offscreen platform:
//  - the mean time of an append whose line lands wholly in the visible part
//    of the pane (the first lines of an empty pane, over many rounds), and
//    of the first lines of an empty pane, some of which go below the view;
//  - the mean time of an append whose line lands below the view, over
//    100,000 lines of ordinary length, and the memory they take (growth of
//    the resident set per line);
//  - a whole detection run on one archive whose dex yields 100,000 findings;
//  - as a floor, the mean time of inserting the same lines into a document
//    with the pane's kind of layout but no view.
// Prints one JSON object. Usage: append_bench [LINES]
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QPlainTextDocumentLayout>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "base/append_log.h"
#include "scan/detection_run.h"
#include "testing/dex_writer.h"
#include "testing/temp_dir.h"
#include "testing/zip_writer.h"

using Clock = std::chrono::steady_clock;

namespace {

double microsSince(Clock::time_point t) {
  return std::chrono::duration<double, std::micro>(Clock::now() - t).count();
}

double residentBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) * 1024;
  }
  return 0;
}

// Lines as a run appends them: banners, verdicts and findings.
const std::vector<std::string>& ordinaryLines() {
  static const std::vector<std::string> lines = {
      "=================================qyapp-1.2.3=================================\n",
      "Assets文件下未发现引流配置\n",
      "接下来开始检测dex文件\n(若无输出则表示可能不存在引流配置)\n",
      "dex文件中发现本地弹窗配置\n",
      "dex文件中发现微云广告配置\n",
      "dex文件中发现本地弹窗配置\n",
  };
  return lines;
}

// The pane's visible line count: lines drawn from the top of an empty pane.
int visibleLines() {
  return EditText2->viewport()->height() / EditText2->fontMetrics().lineSpacing();
}

// Appends whose line lands wholly in the visible part of the pane: the first
// lines of an empty pane, up to the first one that no longer fits (not
// counted), over many rounds.
double inViewMean(int rounds) {
  double total = 0;
  int count = 0;
  for (int r = 0; r < rounds; ++r) {
    EditText2->clear();
    QCoreApplication::processEvents();
    for (int i = 0;; ++i) {
      const auto t = Clock::now();
      AppendLog(ordinaryLines()[3 + i % 3]);
      const double us = microsSince(t);
      if (EditText2->verticalScrollBar()->maximum() > 0) break;
      total += us;
      ++count;
    }
  }
  return total / count;
}

// The first lines of an empty pane, as many as lines of the pane's font fit
// in it less one. The messages' lines are taller, so the last few go below
// the view, and the scrollbar changes at each of them.
double firstLinesMean(int rounds) {
  double total = 0;
  int count = 0;
  const int fit = std::max(1, visibleLines() - 1);
  for (int r = 0; r < rounds; ++r) {
    EditText2->clear();
    QCoreApplication::processEvents();
    for (int i = 0; i < fit; ++i) {
      const auto t = Clock::now();
      AppendLog(ordinaryLines()[3 + i % 3]);
      total += microsSince(t);
      ++count;
    }
  }
  return total / count;
}

struct BelowView {
  double meanUs = 0;
  double bytesPerLine = 0;
};

BelowView belowView(int lines) {
  EditText2->clear();
  QCoreApplication::processEvents();
  // Fill the view first: every later line lands below it.
  for (int i = 0; i < visibleLines() + 2; ++i) AppendLog("filler\n");
  const double before = residentBytes();
  double total = 0;
  for (int i = 0; i < lines; ++i) {
    const std::string& line = ordinaryLines()[i % ordinaryLines().size()];
    const auto t = Clock::now();
    AppendLog(line);
    total += microsSince(t);
  }
  return {total / lines, (residentBytes() - before) / lines};
}

// The floor of an append: the same lines inserted at the end of a document
// with the pane's kind of layout but no view and no event processing.
double insertOnlyMean(int lines) {
  QTextDocument document;
  document.setUndoRedoEnabled(false);
  document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
  const auto t = Clock::now();
  for (int i = 0; i < lines; ++i) {
    const std::string& line = ordinaryLines()[i % ordinaryLines().size()];
    QTextCursor end(&document);
    end.movePosition(QTextCursor::End);
    end.insertText(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
  }
  return microsSince(t) / lines;
}

// One archive whose dex holds `findings` strings of the local pop-up kind.
double findingsRunSeconds(int findings) {
  TempDir scan;
  std::vector<std::string> strings;
  strings.reserve(findings);
  for (int i = 0; i < findings; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "Lcom/qyapp;%07d/Loader$%d;", i, i % 97);
    strings.push_back(name);
  }
  const DexFixture dex = buildDex(sortedStrings(strings));
  writeBytes(scan.file("findings.apk"), buildZip({{"classes.dex", dex.bytes}}));
  EditText2->clear();
  QCoreApplication::processEvents();
  const auto t = Clock::now();
  runDetection(scan.path());
  const double seconds = microsSince(t) / 1e6;
  if (EditText2->document()->blockCount() < findings) {
    std::fprintf(stderr, "append_bench: the run appended %d lines\n",
                 EditText2->document()->blockCount());
  }
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  const int lines = argc > 1 ? std::stoi(argv[1]) : 100000;
  TempDir work;
  if (chdir(work.path().c_str()) != 0) return 1;
  buildMainWindow();
  root->show();
  QCoreApplication::processEvents();

  const double inView = inViewMean(300);
  const double firstLines = firstLinesMean(300);
  const BelowView below = belowView(lines);
  const double run = findingsRunSeconds(lines);
  const double floor = insertOnlyMean(lines);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf(
      "{\"append_below_view_us\": %.2f, \"append_in_view_us\": %.2f, \"bytes_per_line\": %.0f, "
      "\"lines\": %d, \"findings_run_s\": %.3f, \"findings\": %d, \"peak_rss_mib\": %.1f, "
      "\"insert_only_us\": %.2f, \"append_first_lines_us\": %.2f}\n",
      below.meanUs, inView, below.bytesPerLine, lines, run, lines, usage.ru_maxrss / 1024.0, floor,
      firstLines);
  delete root.data();
  return 0;
}
