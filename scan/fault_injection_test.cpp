// SPDX-License-Identifier: MIT
// Faults from outside the archives: each ends the run as a failure does,
// with no scratch file left and the user's files untouched.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QTextDocument>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <regex>

#include "app/main_window.h"
#include "base/failure.h"
#include "scan/banner_line.h"
#include "scan/check_assets.h"
#include "scan/detection_run.h"
#include "scan/scan_folder.h"
#include "testing/dex_writer.h"
#include "testing/expected_lines.h"
#include "testing/temp_dir.h"
#include "testing/window_fixture.h"
#include "testing/zip_writer.h"

namespace {

namespace fs = std::filesystem;

using FaultTest = WindowTest;

TEST_F(FaultTest, AScratchNameAlreadyTakenIsDrawnAgainAndLeftAlone) {
  const std::string dex = buildDex({"Lcom/qyapp;"}).bytes;
  writeBytes(scanDir.file("app.zip"), buildZip({{"classes.dex", dex}, {"classes2.dex", dex}}));
  // The second name the run will draw is taken by a file of the user's.
  scratchNameSource().seed(20261218);
  reNameDex(scanDir.path());
  const std::string taken = reNameDex(scanDir.path());
  writeBytes(taken, "user's file with a scratch-like name");
  scratchNameSource().seed(20261218);
  const std::string err = detect();
  EXPECT_EQ(err, "");
  EXPECT_EQ(logText(), bannerLine("app") + kNoAssetMarkerLine + kDexHeaderLines +
                           "dex文件中发现本地弹窗配置\n" + "dex文件中发现本地弹窗配置\n");
  EXPECT_EQ(readBytes(taken), "user's file with a scratch-like name");
  EXPECT_EQ(folderContents(scanDir.path()).size(), 2u);  // app.zip and the user's file
}

// A scratch dex file that can't be written whole, because it reaches the
// file-size limit (deflated or bzip2 entry) or fills the file system: the run
// ends after the banner with the reason on standard error, and no scratch
// file stays.
TEST_F(FaultTest, AScratchFileThatCantBeWrittenEndsTheRunWithoutLeftovers) {
  struct Case {
    const char* what;
    uint16_t method;
    bool fullFileSystem;  // else the file-size limit
    const char* reason;
  } cases[] = {
      {"file-size limit, deflate", 8, false, "File too large"},
      {"file-size limit, bzip2", 12, false, "File too large"},
      {"full file system", 8, true, "No space left on device"},
  };
  const std::string big = buildDex({"Lcom/qyapp;"}).bytes + std::string(2 << 20, '\0');
  for (const Case& c : cases) {
    EditText2->clear();
    const TempDir folder;
    // A small file system of its own, where the system lets us mount one.
    std::optional<SmallTmpfs> tmpfs;
    if (c.fullFileSystem && !tmpfs.emplace(folder.path(), "256k").mountedFor(c.what)) continue;
    writeBytes(folder.file("app.apk"), buildZip({{"classes.dex", buildDex({"La;"}).bytes},
                                                 {"classes2.dex", big, c.method}}));
    writeBytes(folder.file("mine.dex"), "mine");
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    if (!c.fullFileSystem) {
      rlimit small = saved;
      small.rlim_cur = 64 * 1024;
      ::setrlimit(RLIMIT_FSIZE, &small);
    }
    const std::string err = runDetectionOn(folder.path());
    ::setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_NE(err.find("write scratch dex file: "), std::string::npos) << c.what << ": " << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << c.what << ": " << err;
    EXPECT_EQ(logText(), bannerLine("app")) << c.what;
    const auto after = folderContents(folder.path());
    EXPECT_EQ(after.size(), 2u) << c.what;
    EXPECT_EQ(after.count("app.zip"), 1u) << c.what;
    EXPECT_EQ(after.at("mine.dex"), "mine") << c.what;
  }
}

TEST_F(FaultTest, AFolderThatVanishesBeforeItsListing) {
  writeBytes(scanDir.file("app.apk"), buildZip({{"a", ""}}));
  const std::string gone = scanDir.file("gone");
  fs::create_directory(gone);
  fs::rename(scanDir.file("app.apk"), gone + "/app.apk");
  {
    // Held open while it is removed: its listing fails all the same.
    const ScanFolder held(gone);
    CheckZip(held);
    fs::remove_all(gone);
    ScratchList scratch(held);
    EXPECT_THROW(Traverse(held, scratch), Failure);
  }
  // As a whole run: one line on standard error, nothing appended.
  const std::string err = runDetectionOn(gone);
  EXPECT_NE(err.find("list folder: " + gone + ": No such file or directory"), std::string::npos)
      << err;
  EXPECT_EQ(logText(), "");
}

// The folder is moved while the run is in its first archive, and a symbolic
// link or another folder takes its old name, holding files of the scratch
// files' names: the run goes on in the moved folder, removes its scratch
// files there and never touches what stands at the old name.
TEST_F(FaultTest, AFolderMovedDuringARunIsFollowedAndItsOldPlaceLeftAlone) {
  const std::regex scratchShape("[1-9a-f]{6}\\.dex");
  for (const bool link : {true, false}) {
    EditText2->clear();
    const TempDir elsewhere;
    const std::string moved = elsewhere.file("moved"), decoy = elsewhere.file("decoy");
    const std::string chosen = scanDir.file(link ? "by-link" : "by-folder");
    fs::create_directory(chosen);
    const std::string dex = buildDex({"Lcom/qyapp;"}).bytes;
    writeBytes(chosen + "/a.apk", buildZip({{"classes.dex", dex}}));
    writeBytes(chosen + "/b.zip", buildZip({{"classes.dex", dex}, {"classes2.dex", dex}}));
    writeBytes(chosen + "/mine.dex", "mine");
    std::map<std::string, std::string> decoyFiles;
    bool movedYet = false;
    const auto connection =
        QObject::connect(EditText2->document(), &QTextDocument::contentsChanged, [&] {
          if (movedYet ||
              EditText2->toPlainText().toStdString().find(kDexHeaderLines) == std::string::npos)
            return;
          movedYet = true;
          fs::rename(chosen, moved);
          fs::create_directory(decoy);
          for (const auto& [name, bytes] : folderContents(moved)) {
            if (!std::regex_match(name, scratchShape)) continue;
            writeBytes(decoy + "/" + name, "decoy");
            writeBytes(decoy + "/a.zip", "decoy archive");
          }
          decoyFiles = folderContents(decoy);
          if (link) {
            fs::create_directory_symlink(decoy, chosen);
          } else {
            fs::rename(decoy, chosen);
          }
        });
    const std::string err = runDetectionOn(chosen);
    QObject::disconnect(connection);
    ASSERT_TRUE(movedYet);
    EXPECT_EQ(err, "") << link;
    const std::string lines = kNoAssetMarkerLine + kDexHeaderLines + "dex文件中发现本地弹窗配置\n";
    const std::string aLines = bannerLine("a") + lines;
    const std::string bLines = bannerLine("b") + lines + "dex文件中发现本地弹窗配置\n";
    const std::string log = logText();
    EXPECT_TRUE(log == aLines + bLines || log == bLines + aLines) << link << "\n" << log;
    const auto after = folderContents(moved);
    EXPECT_EQ(after.size(), 3u) << link;
    EXPECT_EQ(after.count("a.zip"), 1u) << link;
    EXPECT_EQ(after.count("b.zip"), 1u) << link;
    EXPECT_EQ(after.at("mine.dex"), "mine") << link;
    EXPECT_GE(decoyFiles.size(), 2u) << link;
    EXPECT_EQ(folderContents(link ? decoy : chosen), decoyFiles) << link;
    fs::remove_all(chosen);
  }
}

// Random folders of real and damaged archives beside the user's own files:
// after any run, every file the run did not write is still there with its
// bytes (an APK under its new name), and no scratch file remains.
TEST_F(FaultTest, PropertyTheRunNeverTouchesOtherFiles) {
  std::mt19937 random(7);
  const TempDir outside;
  writeBytes(outside.file("target.dex"), "outside the scan folder");
  const std::string good =
      buildZip({{"classes.dex", buildDex({"Lcom/stub/StubApp;", "Lcom/qyapp;"}).bytes},
                {"assets/url", "u"},
                {"classes2.dex", buildDex({"Armadillo"}).bytes, 12}});
  auto damaged = [&](std::string bytes) {
    switch (random() % 4) {
      case 0:
        return bytes.substr(0, random() % bytes.size());
      case 1:
        for (int i = 0; i < 5; ++i)
          bytes[random() % bytes.size()] ^= static_cast<char>(1 + random() % 255);
        return bytes;
      case 2:
        return std::string("PK\x05\x06", 4) + bytes;
      default:
        return bytes + std::string(random() % 100, '\0');
    }
  };
  for (int round = 0; round < 30; ++round) {
    const TempDir folder;
    const int files = 2 + random() % 8;
    for (int i = 0; i < files; ++i) {
      const std::string stem = "f" + std::to_string(i);
      switch (random() % 8) {
        case 0:
          writeBytes(folder.file(stem + ".apk"), good);
          break;
        case 1:
          writeBytes(folder.file(stem + ".zip"), damaged(good));
          break;
        case 2:
          writeBytes(folder.file(stem + ".apk"), damaged(good));
          break;
        case 3:
          writeBytes(folder.file(stem + ".dex"), buildDex({"Lcom/qyapp;"}).bytes);
          break;
        case 4:
          writeBytes(folder.file(reNameDex("").substr(1)), "scratch-like");
          break;
        case 5:
          fs::create_symlink(outside.file("target.dex"),
                             folder.file(stem + (random() % 2 ? ".zip" : ".dex")));
          break;
        case 6:
          fs::create_directory(folder.file(stem + ".apk"));
          break;
        default:
          writeBytes(folder.file(stem + ".apk"), "x"), writeBytes(folder.file(stem + ".zip"), "y");
      }
    }
    const auto before = folderContents(folder.path());
    runDetectionOn(folder.path());
    auto after = folderContents(folder.path());
    for (const auto& [name, bytes] : before) {
      auto it = after.find(name);
      if (it == after.end() && name.size() > 4 && name.substr(name.size() - 4) == ".apk") {
        it = after.find(name.substr(0, name.size() - 4) + ".zip");
      }
      ASSERT_NE(it, after.end()) << "round " << round << ": " << name << " is gone";
      EXPECT_EQ(it->second, bytes) << "round " << round << ": " << name << " changed";
      after.erase(it);
    }
    EXPECT_TRUE(after.empty()) << "round " << round << ": left behind " << after.begin()->first;
    EXPECT_EQ(readBytes(outside.file("target.dex")), "outside the scan folder");
  }
}

}  // namespace
