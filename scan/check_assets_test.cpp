// SPDX-License-Identifier: MIT
#include "scan/check_assets.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <set>
#include <thread>

#include "app/main_window.h"
#include "base/failure.h"
#include "scan/detection_run.h"
#include "scan/scan_folder.h"
#include "testing/dex_writer.h"
#include "testing/expected_lines.h"
#include "testing/temp_dir.h"
#include "testing/unique_fd.h"
#include "testing/window_fixture.h"
#include "testing/zip_writer.h"

namespace {

// Each entry is built from its name alone, so the verdict test below varies nothing but names and
// their order.
std::vector<ZipEntry> entriesNamed(std::vector<std::string> names) {
  std::vector<ZipEntry> entries;
  for (std::string& n : names) entries.push_back({std::move(n)});
  return entries;
}

// The marker table decides, not the archive: in the fifth case "assets/url" comes first among the
// entries, yet "assets/cloudinject" gives the verdict. Names must match exactly, so another case
// or a trailing slash finds nothing, and an empty archive gets the same no-marker text.
TEST(AssetVerdict, FirstMarkerRowInTableOrder) {
  struct Case {
    std::vector<std::string> names;
    const char* verdict;
  } cases[] = {
      {{"assets/cloudinject"}, "Assets文件夹中发现云注入广告配置"},
      {{"assets/data_cracker.xml"}, "Assets文件夹中发现哈士奇广告配置"},
      {{"assets/index/show_notice.png"}, "Assets文件夹中发现版权类广告配置"},
      {{"assets/url"}, "Assets文件夹中发现版权侠广告配置"},
      {{"assets/url", "x", "assets/cloudinject"}, "Assets文件夹中发现云注入广告配置"},
      {{"assets/cloudinject/"}, "Assets文件下未发现引流配置"},
      {{"Assets/url", "assets/url/", "assets/URL", "assets/act"}, "Assets文件下未发现引流配置"},
      {{}, "Assets文件下未发现引流配置"},
  };
  for (const Case& c : cases) EXPECT_STREQ(assetVerdict(entriesNamed(c.names)), c.verdict);
}

// The rule looks at what follows the last slash and is case-sensitive. "folder.dex/" has an empty
// last component, and in "assets/.dex" the leading dot starts the name instead of an extension.
TEST(DexEntryName, ExtensionOfTheLastComponent) {
  EXPECT_TRUE(isDexEntryName("classes.dex"));
  EXPECT_TRUE(isDexEntryName("assets/extra.dex"));
  EXPECT_FALSE(isDexEntryName("classes.DEX"));
  EXPECT_FALSE(isDexEntryName("folder.dex/"));
  EXPECT_FALSE(isDexEntryName("assets/.dex"));
  EXPECT_FALSE(isDexEntryName("classes.dex.bak"));
}

TEST(ReNameDex, SixCharactersOfFifteenThenDex) {
  const std::regex shape("/some/folder/[1-9a-f]{6}\\.dex");
  std::set<char> seen;
  // 2,000 paths give 12,000 characters, so if the draws are even, the chance that one of the 15
  // never comes up is negligible.
  for (int i = 0; i < 2000; ++i) {
    const std::string path = reNameDex("/some/folder");
    ASSERT_TRUE(std::regex_match(path, shape)) << path;
    // "/some/folder/" is 13 characters long, so the six drawn ones start at index 13.
    for (char c : path.substr(13, 6)) seen.insert(c);
  }
  EXPECT_EQ(seen.size(), 15u);  // every character comes up, '0' never
}

// A scratch name that is taken is drawn again, up to 100 draws in all; the
// files that hold the taken names are never touched nor put on the list.
TEST(ExtractDex, ATakenScratchNameIsDrawnAgainUpToAHundredTimes) {
  const std::string dex = buildDex({"La;"}).bytes;
  // 99 and 100 are the two sides of the limit: with 99 names taken the hundredth and last draw
  // succeeds, with 100 no draw is left.
  for (size_t takenCount : {1, 2, 99, 100}) {
    TempDir dir;
    writeBytes(dir.file("app.zip"), buildZip({{"classes.dex", dex}}));
    const ZipArchive archive(dir.file("app.zip"));
    // The names the source draws next, the first `takenCount` of them taken.
    scratchNameSource().seed(42);
    // One name more than the limit allows: drawn[100] is what a 101st draw would give, and the
    // failing case checks that it was never created.
    std::vector<std::string> drawn;
    for (int i = 0; i < 101; ++i) drawn.push_back(reNameDex(dir.path()));
    // A repeated name would be taken at both its places and shift the index of the first free one,
    // so the seed must give 101 different names.
    ASSERT_EQ(std::set<std::string>(drawn.begin(), drawn.end()).size(), drawn.size());
    for (size_t i = 0; i < takenCount; ++i) writeBytes(drawn[i], "user's " + std::to_string(i));
    const auto before = folderContents(dir.path());
    // Rewinds the source, so that extractDex draws the very names listed in `drawn`, in the same
    // order.
    scratchNameSource().seed(42);
    const ScanFolder folder(dir.path());
    ScratchList scratch(folder);
    if (takenCount < 100) {
      extractDex(archive, dir.path(), scratch);
      ASSERT_EQ(scratch.size(), 1u) << takenCount;
      // With takenCount 2, drawn[0] and drawn[1] are refused and the file becomes drawn[2].
      EXPECT_EQ(scratch[0].path, drawn[takenCount]) << takenCount;
      EXPECT_EQ(readBytes(drawn[takenCount]), dex);
    } else {
      try {
        extractDex(archive, dir.path(), scratch);
        ADD_FAILURE() << "a hundred taken names did not fail";
      } catch (const Failure& f) {
        // The failure names the last name tried, which is the hundredth draw at index 99.
        EXPECT_NE(std::string(f.what()).find("create scratch dex file: " + drawn[99]),
                  std::string::npos)
            << f.what();
        EXPECT_NE(std::string(f.what()).find("File exists"), std::string::npos) << f.what();
      }
      EXPECT_TRUE(scratch.empty());
      EXPECT_FALSE(std::filesystem::exists(drawn[100]));
    }
    // Not const, because the lookup by name below uses operator[]. A file that went missing would
    // read as empty there and so differ, since none of the files in `before` is empty.
    auto after = folderContents(dir.path());
    for (const auto& [name, bytes] : before) EXPECT_EQ(after[name], bytes) << name;
    EXPECT_EQ(after.size(), before.size() + (takenCount < 100 ? 1 : 0));
  }
}

// An archive of 5,000 dex entries: among that many draws some name comes up
// twice, and the run's own earlier scratch file is then drawn around.
TEST(ExtractDex, FiveThousandDexEntriesGetFiveThousandScratchFiles) {
  TempDir dir;
  std::vector<ZipFixtureEntry> entries;
  for (int i = 0; i < 5000; ++i) entries.push_back({"c" + std::to_string(i) + ".dex", "", 0});
  writeBytes(dir.file("app.zip"), buildZip(entries));
  const ZipArchive archive(dir.file("app.zip"));
  scratchNameSource().seed(5000);
  std::set<std::string> drawn;
  for (int i = 0; i < 5000; ++i) drawn.insert(reNameDex(dir.path()));
  // Guards the test's premise. There are 15^6 = 11,390,625 names, so 5,000 draws give only about
  // one repeated pair on average, and another seed may well give none. Without a repeat the redraw
  // would go untested.
  ASSERT_LT(drawn.size(), 5000u);  // this seed does draw a name twice
  scratchNameSource().seed(5000);
  const ScanFolder folder(dir.path());
  ScratchList scratch(folder);
  extractDex(archive, dir.path(), scratch);
  EXPECT_EQ(scratch.size(), 5000u);
  std::set<std::string> names;
  for (const ScratchFile& file : scratch) names.insert(file.name);
  // The list's size alone would not show two entries sharing one file; distinct names do.
  EXPECT_EQ(names.size(), 5000u);
  // The 5,000 scratch files and app.zip itself.
  EXPECT_EQ(folderContents(dir.path()).size(), 5001u);
}

// Calls CheckAssets directly instead of through runDetection, so no banner is appended, and after
// a failure the scratch files are still on the list for the test to look at.
class CheckAssetsTest : public WindowTest {
 protected:
  void archive(const std::string& name, const std::vector<ZipFixtureEntry>& entries) {
    writeBytes(scanDir.file(name), buildZip(entries));
  }
  // Runs CheckAssets on `name`; returns what it appended, or "FAILED: " and
  // the failure after what it appended.
  std::string inspect(const std::string& name) {
    // Only text appended after this point is returned, so a test can inspect several archives in a
    // row without clearing the log.
    const size_t before = logText().size();
    std::string outcome;
    try {
      CheckAssets(name, folder, scratch);
    } catch (const Failure& f) {
      outcome = std::string("FAILED: ") + f.what();
    }
    return logText().substr(before) + outcome;
  }
  // Reads the files back from disk in list order, so it has to be called before DeleDex.
  std::vector<std::string> scratchContents() {
    std::vector<std::string> out;
    for (const ScratchFile& file : scratch) out.push_back(readBytes(file.path));
    return out;
  }
  // Order matters: the list is built on the open folder, and members are destroyed in reverse, so
  // the list can remove its leftover files while the folder is still open.
  const ScanFolder folder{scanDir.path()};
  ScratchList scratch{folder};
};

TEST_F(CheckAssetsTest, VerdictLineThenHeaderWhenThereIsNoDex) {
  archive("a.zip", {{"assets/", ""}, {"assets/url", "u"}, {"res/x.xml", "x"}});
  EXPECT_EQ(inspect("a.zip"), "Assets文件夹中发现版权侠广告配置\n" + kDexHeaderLines);
  EXPECT_TRUE(scratch.empty());
}

// The dex entries use three different compression methods (8, 12 and 14), and the list must hold
// their unpacked bytes in archive order. "classes.DEX" is passed over because of its case.
TEST_F(CheckAssetsTest, EveryDexEntryBecomesAScratchFile) {
  const std::string one = buildDex({"La;"}).bytes, two = buildDex({"Lb;"}).bytes,
                    three = buildDex({"Lc;"}).bytes;
  archive("multi.zip", {{"classes.dex", one, 8},
                        {"classes.DEX", "not a dex entry", 8},
                        {"classes2.dex", two, 12},
                        {"lib/", ""},
                        {"assets/extra.dex", three, 14}});
  EXPECT_EQ(inspect("multi.zip"), kNoAssetMarkerLine + kDexHeaderLines);
  ASSERT_EQ(scratch.size(), 3u);
  EXPECT_EQ(scratchContents(), (std::vector<std::string>{one, two, three}));
  const std::regex shape(".*/[1-9a-f]{6}\\.dex");
  for (const ScratchFile& file : scratch) {
    EXPECT_TRUE(std::regex_match(file.path, shape)) << file.path;
    // The entry's own folder is dropped: "assets/extra.dex" also lands directly in the scanned
    // folder.
    EXPECT_EQ(std::filesystem::path(file.path).parent_path(),
              std::filesystem::path(scanDir.path()));
  }
  DeleDex(scratch);
  EXPECT_TRUE(scratch.empty());
  EXPECT_EQ(folderContents(scanDir.path()).size(), 1u);
}

// Both records are processed, but each yields the bytes of the last one with that name. The popup
// line therefore comes twice, and the content of `first` never shows up.
TEST_F(CheckAssetsTest, RepeatedNamesGiveTheLastRecordsBytesEachTime) {
  const std::string first = buildDex({"Lfirst;"}).bytes;
  const std::string last = buildDex({"Lcom/qyapp;"}).bytes;
  archive("dup.zip", {{"classes.dex", first}, {"classes.dex", last}});
  EXPECT_EQ(inspect("dup.zip"), kNoAssetMarkerLine + kDexHeaderLines +
                                    "dex文件中发现本地弹窗配置\n" + "dex文件中发现本地弹窗配置\n");
  EXPECT_EQ(scratchContents(), (std::vector<std::string>{last, last}));
}

TEST_F(CheckAssetsTest, DamagedDexEntriesEndTheInspectionBeforeTheVerdict) {
  const std::string dex = buildDex({"La;"}).bytes;
  ZipFixtureEntry badCrc{"classes.dex", dex};
  badCrc.crc32 = 1;
  ZipFixtureEntry encrypted{"classes.dex", dex, 0, 1};
  ZipFixtureEntry unknownMethod{"classes.dex", dex, 98};
  ZipFixtureEntry badLocal{"classes.dex", dex};
  badLocal.badLocalSignature = true;
  for (const ZipFixtureEntry& fault : {badCrc, encrypted, unknownMethod, badLocal}) {
    // On a dex entry the run ends, with the file being written on the list.
    archive("bad.zip", {{"assets/url", "u"}, {"a.dex", dex}, fault});
    const std::string outcome = inspect("bad.zip");
    // The outcome puts appended text before "FAILED: ", so finding it at position 0 also proves
    // that no verdict was appended, although "assets/url" would have given one.
    EXPECT_EQ(outcome.rfind("FAILED: ", 0), 0u) << outcome;
    // The sound "a.dex" comes first and is already unpacked, and the faulty entry's file is the
    // second.
    EXPECT_EQ(scratch.size(), 2u);
    // Empties the list for the next fault; otherwise its count of 2 would include these files.
    DeleDex(scratch);
    // The same fault on any other entry passes unnoticed.
    ZipFixtureEntry other = fault;
    // Only the name changes. CheckAssets unpacks nothing but dex entries, so the damaged data is
    // never read.
    other.name = "res/raw/data.bin";
    archive("fine.zip", {{"assets/url", "u"}, other});
    EXPECT_EQ(inspect("fine.zip"), "Assets文件夹中发现版权侠广告配置\n" + kDexHeaderLines);
  }
}

// A central directory that names one local classes.dex a thousand times
// would unpack it a thousand times: the first record stops the inspection,
// before a second scratch file is made.
TEST_F(CheckAssetsTest, ACentralDirectoryRepeatingOneLocalHeaderEndsTheInspection) {
  const std::string dex = buildDex({"La;"}).bytes;
  std::vector<ZipFixtureEntry> records(1000, ZipFixtureEntry{"classes.dex", dex});
  // Starts at 1: record 0 keeps its own local header, which lies at offset 0, and the 999 others
  // are made to point to it.
  for (size_t i = 1; i < records.size(); ++i) records[i].statedLocalOffset = 0;
  archive("bomb.zip", records);
  const std::string outcome = inspect("bomb.zip");
  EXPECT_EQ(outcome.rfind("FAILED: unpack entry: ", 0), 0u) << outcome;
  EXPECT_NE(outcome.find("another entry has the same local header"), std::string::npos) << outcome;
  EXPECT_LE(scratch.size(), 1u);
}

// Another program cuts the archive short as soon as the first scratch file
// appears, while its entry is being unpacked: the inspection fails, saying
// the archive changed, with the scratch file on the list for the clean-up.
TEST_F(CheckAssetsTest, AnArchiveCutShortWhileItsDexIsUnpackedFails) {
  // 300 MiB, so that unpacking is still under way when the other thread cuts the archive.
  const std::string zeros(300 << 20, '\0');
  writeBytes(scanDir.file("app.zip"), buildZip({{"assets/url", "u"}, {"classes.dex", zeros}}));
  const int watch = ::inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  const UniqueFd watchFd(watch);
  // Set after app.zip is written, so that its creation raises no event, and before the inspection
  // starts, so that the scratch file's creation can't be missed.
  ASSERT_GE(::inotify_add_watch(watch, scanDir.path().c_str(), IN_CREATE), 0);
  std::thread cutter([&] {
    // The kernel fills in an inotify_event followed by the file's name; 256 bytes hold the longest
    // name (255) and its terminating zero.
    alignas(inotify_event) char event[sizeof(inotify_event) + 256];
    // Blocks until something is created in the folder. If the inspection made no scratch file,
    // this read would not return and the join below would hang.
    if (::read(watch, event, sizeof event) > 0) {
      // Keeps the first 4,096 bytes, so the rest of the entry's data and the central directory at
      // the end are gone.
      EXPECT_EQ(::truncate(scanDir.file("app.zip").c_str(), 4096), 0);
    }
  });
  const std::string outcome = inspect("app.zip");
  cutter.join();
  EXPECT_NE(outcome.find("FAILED: open archive: " + scanDir.file("app.zip") +
                         ": the file changed or went away while it was read"),
            std::string::npos)
      << outcome;
  EXPECT_EQ(scratch.size(), 1u);
  DeleDex(scratch);
  EXPECT_EQ(folderContents(scanDir.path()).size(), 1u);
}

TEST_F(CheckAssetsTest, NotAnArchive) {
  writeBytes(scanDir.file("text.zip"), "just some text");
  EXPECT_NE(inspect("text.zip").find("FAILED: open archive"), std::string::npos);
  std::filesystem::create_directory(scanDir.file("folder.zip"));
  EXPECT_NE(inspect("folder.zip").find("is a folder"), std::string::npos);
  // A plain blocking open of a pipe without a writer would wait, so this case also shows that the
  // inspection comes back with a failure.
  ASSERT_EQ(::mkfifo(scanDir.file("pipe.zip").c_str(), 0600), 0);
  EXPECT_NE(inspect("pipe.zip").find("not a regular file"), std::string::npos);
  // All three fail while the archive is being opened, before any scratch file is made.
  EXPECT_TRUE(scratch.empty());
}

}  // namespace
