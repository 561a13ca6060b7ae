// SPDX-License-Identifier: MIT
// Whole detection runs through the core alone, without the toolkit: what
// the run appends and when it asks for the stopped-run box, read from the
// recorders of testing/recorded_log.h.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "base/failure.h"
#include "scan/detection_run.h"
#include "testing/dex_writer.h"
#include "testing/expected_lines.h"
#include "testing/recorded_log.h"
#include "testing/temp_dir.h"
#include "testing/zip_writer.h"

namespace {

class CoreRunTest : public ::testing::Test {
 protected:
  void SetUp() override { clearRecordings(); }
  TempDir scanDir;
};

TEST_F(CoreRunTest, AWholeRunAppendsItsLinesInOrder) {
  const std::string dex =
      buildDex(sortedStrings({"<init>", "Lcom/stub/StubApp;", "Lcom/qyapp;", "V"})).bytes;
  writeBytes(scanDir.file("shop.apk"),
             buildZip({{"classes.dex", dex}, {"assets/index/show_notice.png", "p"}}));
  writeBytes(scanDir.file("mine.dex"), "the user's own dex file");
  runDetection(scanDir.path());
  // The strings in identifier order: "Lcom/qyapp;" before "Lcom/stub/StubApp;".
  EXPECT_EQ(recordedLog(), std::string(36, '=') + "shop" + std::string(35, '=') + "\n" +
                               "Assets文件夹中发现版权类广告配置\n" + kDexHeaderLines +
                               kLocalPopupLine + k360Lines);
  // The banner and the verdict are appends of their own.
  ASSERT_GE(recordedAppends().size(), 2u);
  EXPECT_EQ(recordedAppends()[1], "Assets文件夹中发现版权类广告配置\n");
  EXPECT_TRUE(recordedStops().empty());
  EXPECT_EQ(folderContents(scanDir.path()),
            (std::map<std::string, std::string>{{"shop.zip", readBytes(scanDir.file("shop.zip"))},
                                                {"mine.dex", "the user's own dex file"}}));
}

TEST_F(CoreRunTest, AFailureAsksForTheStoppedRunBoxOnceWithItsStageAndKind) {
  struct Case {
    const char* what;
    std::string folder;
    RunStage::Kind kind;
    std::string name;
    std::string reasonStart;
    FailureKind failureKind;
  };
  writeBytes(scanDir.file("bad.zip"), "not an archive");
  const std::vector<Case> cases = {
      {"a folder that isn't there", scanDir.file("gone"), RunStage::Folder, "",
       "list folder: " + scanDir.file("gone") + ": No such file or directory", FailureKind::Gone},
      {"an archive that isn't one", scanDir.path(), RunStage::Archive, "bad.zip",
       "open archive: " + scanDir.file("bad.zip") + ": ", FailureKind::NotZip},
  };
  for (const Case& c : cases) {
    clearRecordings();
    runDetection(c.folder);
    ASSERT_EQ(recordedStops().size(), 1u) << c.what;
    const RecordedStop& stop = recordedStops()[0];
    EXPECT_EQ(stop.stage.kind, c.kind) << c.what;
    EXPECT_EQ(stop.stage.name, c.name) << c.what;
    EXPECT_EQ(stop.cause.message.rfind(c.reasonStart, 0), 0u)
        << c.what << ": " << stop.cause.message;
    EXPECT_EQ(stop.cause.kind, c.failureKind) << c.what;
    EXPECT_FALSE(stop.cause.reportCut) << c.what;
  }
  // The archive's banner came before its failure; nothing after it.
  EXPECT_EQ(recordedLog(), std::string(36, '=') + "bad" + std::string(36, '=') + "\n");
}

}  // namespace
