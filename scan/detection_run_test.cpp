// SPDX-License-Identifier: MIT
#include "scan/detection_run.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QFileDialog>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <regex>

#include "app/main_window.h"
#include "base/failure.h"
#include "base/scratch_cleanup_posix.h"
#include "scan/banner_line.h"
#include "scan/extension_rule.h"
#include "scan/scan_folder.h"
#include "testing/dex_writer.h"
#include "testing/expected_lines.h"
#include "testing/window_fixture.h"
#include "testing/zip_writer.h"

namespace {

using DetectionRunTest = WindowTest;

bool hasScratchFile(const std::string& folder) {
  const std::regex shape("[1-9a-f]{6}\\.dex");
  for (const auto& [name, bytes] : folderContents(folder)) {
    if (std::regex_match(name, shape)) return true;
  }
  return false;
}

int lines(const std::string& s) {
  return static_cast<int>(std::count(s.begin(), s.end(), '\n'));
}

TEST_F(DetectionRunTest, CheckZipRenamesByTheExtensionRule) {
  for (const char* name :
       {"shop.apk", "a.b.apk", "Game.APK", ".apk", "..apk", "keep.zip", "n.apk.txt"}) {
    writeBytes(scanDir.file(name), name);
  }
  std::filesystem::create_directory(scanDir.file("x.apk"));
  CheckZip(ScanFolder(scanDir.path()));
  std::map<std::string, std::string> expected = {
      {"shop.zip", "shop.apk"},   {"a.b.zip", "a.b.apk"}, {"Game.APK", "Game.APK"},
      {".apk", ".apk"},           {"..apk", "..apk"},     {"keep.zip", "keep.zip"},
      {"n.apk.txt", "n.apk.txt"}, {"x.zip", "<dir>"}};
  EXPECT_EQ(folderContents(scanDir.path()), expected);
  EXPECT_EQ(logText(), "");
}

TEST_F(DetectionRunTest, RenameNeverReplacesAnExistingEntry) {
  writeBytes(scanDir.file("X.apk"), "apk");
  writeBytes(scanDir.file("X.zip"), "zip");
  const std::string err = detect();
  EXPECT_EQ(readBytes(scanDir.file("X.apk")), "apk");
  EXPECT_EQ(readBytes(scanDir.file("X.zip")), "zip");
  EXPECT_EQ(logText(), "");
  EXPECT_EQ(lines(err), 1) << err;
  EXPECT_NE(err.find("rename"), std::string::npos) << err;
  EXPECT_NE(err.find("File exists"), std::string::npos) << err;
}

TEST_F(DetectionRunTest, BannersFollowTheListingOrder) {
  const std::string empty = buildZip({{"readme.txt", "hi"}});
  for (const char* name : {"b.zip", "a.apk", ".hidden.zip", "c.ZIP", "中文.zip"}) {
    writeBytes(scanDir.file(name), empty);
  }
  EXPECT_EQ(detect(), "");
  std::string expected;
  for (const std::string& name : listFolder(ScanFolder(scanDir.path()))) {
    if (extensionOf(name) == ".zip")
      expected += bannerLine(rootOf(name)) + kNoAssetMarkerLine + kDexHeaderLines;
  }
  EXPECT_EQ(lines(expected), 4 * 4);
  EXPECT_EQ(logText(), expected);
  EXPECT_TRUE(std::filesystem::exists(scanDir.file("a.zip")));
  EXPECT_TRUE(std::filesystem::exists(scanDir.file("c.ZIP")));
}

TEST_F(DetectionRunTest, NothingToScanChangesNothing) {
  writeBytes(scanDir.file("notes.txt"), "n");
  writeBytes(scanDir.file("Game.ZIP"), "z");
  const auto before = folderContents(scanDir.path());
  EXPECT_EQ(detect(), "");
  EXPECT_EQ(logText(), "");
  EXPECT_EQ(folderContents(scanDir.path()), before);
}

// The whole log of a run over an APK with two dex files, byte for byte.
TEST_F(DetectionRunTest, WholeRunEndToEnd) {
  const std::string dex1 =
      buildDex(sortedStrings({"<init>", "Lcom/stub/StubApp;", "Lmutil/OnlineDialog;", "V",
                              "[Lcom/stub/StubApp;"}))
          .bytes;
  const std::string dex2 =
      buildDex(sortedStrings({"Lcom/qyapp;", "Lnp/\u0781;", "Ljava/lang/Object;"})).bytes;
  writeBytes(scanDir.file("shop.apk"), buildZip({{"AndroidManifest.xml", "m"},
                                                 {"classes.dex", dex1},
                                                 {"assets/url", "u"},
                                                 {"classes2.dex", dex2}}));
  writeBytes(scanDir.file("mine.dex"), "the user's own dex file");
  EXPECT_EQ(detect(), "");
  EXPECT_EQ(logText(), std::string(36, '=') + "shop" + std::string(35, '=') + "\n" +
                           "Assets文件夹中发现版权侠广告配置\n" + kDexHeaderLines +
                           // classes.dex, in identifier order
                           k360Lines + "dex文件中发现微云广告配置\n" + k360Lines +
                           // classes2.dex
                           "dex文件中发现本地弹窗配置\n" + "dex文件中发现np弹窗配置\n");
  EXPECT_EQ(folderContents(scanDir.path()),
            (std::map<std::string, std::string>{{"shop.zip", readBytes(scanDir.file("shop.zip"))},
                                                {"mine.dex", "the user's own dex file"}}));
}

TEST_F(DetectionRunTest, AFailureEndsTheRunAndRemovesItsScratchFiles) {
  const std::string dex = buildDex({"Lcom/qyapp;"}).bytes;
  // A sub-folder named like an APK, an archive that isn't one, a damaged dex.
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
    const char* reason;
  } cases[] = {
      {"folder", [](const std::string& p) { std::filesystem::create_directory(p); }, "is a folder"},
      {"text", [](const std::string& p) { writeBytes(p, "plain text"); }, "no end-of-central"},
      {"bad crc",
       [&](const std::string& p) {
         ZipFixtureEntry bad{"classes2.dex", dex};
         bad.crc32 = 7;
         writeBytes(p, buildZip({{"classes.dex", dex}, bad}));
       },
       "CRC-32 mismatch"},
      {"cut dex",
       [&](const std::string& p) {
         writeBytes(
             p, buildZip({{"classes.dex", dex}, {"classes2.dex", dex.substr(0, dex.size() - 1)}}));
       },
       "no terminating zero"},
  };
  for (const Case& c : cases) {
    EditText2->clear();
    std::filesystem::remove_all(scanDir.file("x.zip"));
    c.make(scanDir.file("x.apk"));
    const std::string err = detect();
    EXPECT_EQ(lines(err), 1) << c.what << ": " << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << c.what << ": " << err;
    EXPECT_FALSE(hasScratchFile(scanDir.path())) << c.what;
    const std::string banner = bannerLine("x");
    if (std::string(c.what) == "cut dex") {
      // The first dex file's finding stays; the second ends the run.
      EXPECT_EQ(logText(),
                banner + kNoAssetMarkerLine + kDexHeaderLines + "dex文件中发现本地弹窗配置\n")
          << c.what;
    } else {
      EXPECT_EQ(logText(), banner) << c.what;
    }
  }
}

// A run that fails while standard error is a pipe whose reader has gone
// (a pager that was quit): its scratch files go first, the report fails, and
// the program goes on.
TEST_F(DetectionRunTest, AFailureReportedToAPipeNobodyReadsLeavesNothingAndTheProgramLives) {
  const std::string dex = buildDex({"Lcom/qyapp;"}).bytes;
  ZipFixtureEntry bad{"classes2.dex", dex};
  bad.crc32 = 7;
  writeBytes(scanDir.file("x.zip"), buildZip({{"classes.dex", dex}, bad}));
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The toolkit's painting threads are not in the child: it does not paint.
    root->setUpdatesEnabled(false);
    takeSigpipeFromOwnWrites();  // as the program does at start
    int fds[2];
    if (::pipe(fds) != 0) ::_exit(4);
    ::close(fds[0]);
    ::dup2(fds[1], STDERR_FILENO);
    runDetection(scanDir.path());
    ::_exit(hasScratchFile(scanDir.path()) ? 5 : 0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  EXPECT_FALSE(hasScratchFile(scanDir.path()));
  EXPECT_EQ(folderContents(scanDir.path()).size(), 1u);
}

// A file that can't be removed stays at the front of the list and ends the
// run; those before it are gone and off the list, those after it untouched.
TEST(DeleDexTest, AFileThatCantBeRemovedStaysOnTheList) {
  const TempDir dir;
  const ScanFolder folder(dir.path());
  const std::vector<std::string> names = {"111111.dex", "222222.dex", "333333.dex", "444444.dex"};
  ScratchList scratch(folder);
  for (const std::string& name : names) ASSERT_TRUE(scratch.createNew(name).valid()) << name;
  writeBytes(dir.file(names[0]), "a");
  std::filesystem::remove(dir.file(names[1]));
  std::filesystem::create_directory(dir.file(names[1]));  // unlink fails with EISDIR
  writeBytes(dir.file(names[2]), "c");
  std::filesystem::remove(dir.file(names[3]));  // gone already: counts as removed
  try {
    DeleDex(scratch);
    ADD_FAILURE() << "DeleDex did not fail";
  } catch (const Failure& e) {
    EXPECT_EQ(std::string(e.what()).find("delete scratch dex file: " + dir.file(names[1]) + ": "),
              0u)
        << e.what();
  }
  std::vector<std::string> left;
  for (const ScratchFile& file : scratch) left.push_back(file.name);
  EXPECT_EQ(left, std::vector<std::string>(names.begin() + 1, names.end()));
  EXPECT_FALSE(std::filesystem::exists(dir.file(names[0])));
  EXPECT_EQ(readBytes(dir.file(names[2])), "c");
  std::filesystem::remove(dir.file(names[1]));
  DeleDex(scratch);
  EXPECT_TRUE(scratch.empty());
  EXPECT_EQ(folderContents(dir.path()).size(), 0u);
}

// Removing n scratch files costs time linear in n: eight times the files
// take about eight times as long (a cost quadratic in n would take 64 times).
// The files are gone already (which counts as removed), so that the list's
// own cost is what is timed, not the file system's.
TEST(DeleDexTest, TimeIsLinearInTheNumberOfFiles) {
  auto secondsToRemove = [](int count) {
    double best = 1e9;
    for (int round = 0; round < 2; ++round) {
      const TempDir dir;
      const ScanFolder folder(dir.path());
      ScratchList scratch(folder);
      for (int i = 0; i < count; ++i) scratch.createNew(std::to_string(i) + ".dex");
      EXPECT_EQ(scratch.size(), static_cast<size_t>(count));
      for (int i = 0; i < count; ++i) ::unlink(dir.file(std::to_string(i) + ".dex").c_str());
      const auto start = std::chrono::steady_clock::now();
      DeleDex(scratch);
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      EXPECT_TRUE(scratch.empty());
      EXPECT_EQ(folderContents(dir.path()).size(), 0u);
      best = std::min(best, took.count());
    }
    return best;
  };
  const double few = secondsToRemove(4000);
  const double many = secondsToRemove(32000);
  std::printf("removing 4,000 scratch files: %.4f s, 32,000: %.4f s\n", few, many);
  EXPECT_LT(many, 24 * few);
}

TEST_F(DetectionRunTest, ANonUtf8NameIsShownWithReplacementCharacters) {
  writeBytes(scanDir.file("bad\xFFname.zip"), buildZip({{"a", ""}}));
  EXPECT_EQ(detect(), "");
  EXPECT_EQ(logText().substr(0, 77),
            std::string(34, '=') + "bad\xEF\xBF\xBDname" + std::string(33, '='));
}

// Closing the window inside an append: the window goes at once, the run stops
// at its next banner, verdict or header line, and nothing touches the
// destroyed widgets.
TEST_F(DetectionRunTest, ClosingTheWindowDuringARun) {
  std::vector<std::string> strings;
  for (int i = 0; i < 50; ++i) strings.push_back("Lcom/qyapp;" + std::to_string(i));
  const std::string dex = buildDex(sortedStrings(strings)).bytes;
  writeBytes(scanDir.file("one.zip"), buildZip({{"classes.dex", dex}}));

  // Closed while the dex header line is appended: the matchers' appends fail
  // quietly and the run, with no further banner, finishes without a report.
  std::string seen;
  bool posted = false;
  QObject::connect(EditText2->document(), &QTextDocument::contentsChanged, [&] {
    seen = EditText2->toPlainText().toStdString();
    if (!posted && seen.find("接下来") != std::string::npos) {
      posted = true;
      QMetaObject::invokeMethod(root, "close", Qt::QueuedConnection);
    }
  });
  EXPECT_EQ(detect(), "");
  EXPECT_TRUE(root.isNull());
  EXPECT_TRUE(EditText2.isNull());
  EXPECT_EQ(seen, bannerLine("one") + kNoAssetMarkerLine + kDexHeaderLines);
  EXPECT_FALSE(hasScratchFile(scanDir.path()));
}

TEST_F(DetectionRunTest, ClosingTheWindowAtABannerEndsTheRunAtTheVerdict) {
  writeBytes(scanDir.file("one.zip"), buildZip({{"classes.dex", buildDex({"La;"}).bytes}}));
  writeBytes(scanDir.file("two.zip"), buildZip({{"classes.dex", buildDex({"Lb;"}).bytes}}));
  QMetaObject::invokeMethod(root, "close", Qt::QueuedConnection);
  const std::string err = detect();
  EXPECT_TRUE(root.isNull());
  EXPECT_EQ(lines(err), 1) << err;
  EXPECT_NE(err.find("the window has been closed"), std::string::npos) << err;
  EXPECT_FALSE(hasScratchFile(scanDir.path()));
}

// The detect button: the folder dialog, cancelling, and a press during a run.
TEST_F(DetectionRunTest, DetectButtonDialogAndNoNestedRun) {
  writeBytes(scanDir.file("one.zip"), buildZip({{"classes.dex", buildDex({"Lcom/qyapp;"}).bytes}}));
  auto* button = root->findChild<QPushButton*>(QStringLiteral("Button1"));
  int dialogs = 0;
  bool accept = false, pressedDuringRun = false;
  QTimer driver;
  driver.setInterval(0);
  QObject::connect(&driver, &QTimer::timeout, [&] {
    if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
      ++dialogs;
      if (accept && dialogs == 1) {
        dialog->setDirectory(QString::fromStdString(scanDir.path()));
        QMetaObject::invokeMethod(dialog, "accept");
      } else {
        dialog->reject();
      }
    } else if (accept && dialogs == 1 && !pressedDuringRun) {
      // Inside one of the run's appends.
      pressedDuringRun = true;
      button->click();
    }
  });
  driver.start();
  button->click();  // cancelled
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(logText(), "");
  dialogs = 0;
  accept = true;
  button->click();
  driver.stop();
  EXPECT_TRUE(pressedDuringRun);
  EXPECT_EQ(dialogs, 1);
  const std::string once =
      bannerLine("one") + kNoAssetMarkerLine + kDexHeaderLines + "dex文件中发现本地弹窗配置\n";
  EXPECT_EQ(logText(), once);
  // A second run adds its lines below the first's.
  runDetection(scanDir.path());
  EXPECT_EQ(logText(), once + once);
}

}  // namespace

namespace {

// The window closed inside a run that the button started: the button that
// is still emitting its click goes with the window.
TEST_F(DetectionRunTest, ClosingTheWindowDuringARunStartedByTheButton) {
  writeBytes(scanDir.file("one.zip"), buildZip({{"classes.dex", buildDex({"Lcom/qyapp;"}).bytes}}));
  writeBytes(scanDir.file("two.zip"), buildZip({{"classes.dex", buildDex({"Lcom/qyapp;"}).bytes}}));
  bool accepted = false, closed = false;
  QTimer driver;
  driver.setInterval(0);
  QObject::connect(&driver, &QTimer::timeout, [&] {
    if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
      accepted = true;
      dialog->setDirectory(QString::fromStdString(scanDir.path()));
      QMetaObject::invokeMethod(dialog, "accept");
    } else if (accepted && !closed && EditText2 && !EditText2->toPlainText().isEmpty()) {
      closed = true;
      root->close();
    }
  });
  driver.start();
  QPointer<QPushButton> button = root->findChild<QPushButton*>(QStringLiteral("Button1"));
  ::testing::internal::CaptureStderr();
  button->click();
  const std::string err = ::testing::internal::GetCapturedStderr();
  driver.stop();
  EXPECT_TRUE(closed);
  EXPECT_TRUE(root.isNull());
  EXPECT_TRUE(button.isNull());
  EXPECT_NE(err.find("the window has been closed"), std::string::npos) << err;
  EXPECT_TRUE(folderContents(scanDir.path()).size() == 2u);
}

}  // namespace
