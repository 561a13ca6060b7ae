// SPDX-License-Identifier: MIT
// The dex scan through CheckDex on real files in a temporary folder: findings
// in identifier order, long length prefixes, the failure points of damaged
// and vanishing files, and the same reading of bytes held in memory.
#include "dex/string_table_reader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <regex>

#include "app/main_window.h"
#include "base/failure.h"
#include "base/mapped_file.h"
#include "scan/scan_folder.h"
#include "testing/dex_writer.h"
#include "testing/expected_lines.h"
#include "testing/window_fixture.h"
#include "testing/zip_writer.h"

namespace {

class DexReaderTest : public WindowTest {
 protected:
  // CheckDex over files with the given bytes: what it appended, then
  // "FAILED: " and the failure's message if it failed.
  std::string scan(const std::vector<std::string>& files) {
    const ScanFolder folder(scanDir.path());
    ScratchList list(folder);
    for (size_t i = 0; i < files.size(); ++i) {
      const std::string name = "f" + std::to_string(i) + ".dex";
      EXPECT_TRUE(list.createNew(name).valid()) << name;
      writeBytes(scanDir.file(name), files[i]);
    }
    const size_t before = logText().size();
    std::string outcome;
    try {
      CheckDex(list);
    } catch (const Failure& f) {
      outcome = std::string("FAILED: ") + f.what();
    }
    return logText().substr(before) + outcome;
  }
};

TEST(GetAddress, LittleEndian) {
  const uint8_t bytes[] = {0x78, 0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(getAddress(bytes), 0x12345678u);
  EXPECT_EQ(getAddress(bytes + 4), 0xFFFFFFFFu);
}

TEST_F(DexReaderTest, FindingsInIdentifierOrderAcrossFiles) {
  const std::string first =
      buildDex(sortedStrings({"Lcom/qyapp;", "Lcom/stub/StubApp;", "V"})).bytes;
  const std::string second = buildDex({"Lcom/stub/StubApp;"}).bytes;
  EXPECT_EQ(scan({first, second}), kDexHeaderLines + kLocalPopupLine + k360Lines + k360Lines);
  EXPECT_EQ(scan({}), kDexHeaderLines);
}

TEST_F(DexReaderTest, LongStringsWithMultiBytePrefixes) {
  for (size_t length : {127u, 128u, 300u, 16383u, 16384u, 70000u}) {
    const std::string s = std::string(length, 'x') + "Lcom/qyapp;";
    const DexFixture dex = buildDex({s});
    const size_t prefix = uleb128(static_cast<uint32_t>(s.size())).size();
    EXPECT_EQ(prefix, s.size() < 128 ? 1u : s.size() < 16384 ? 2u : 3u);
    EXPECT_EQ(scan({dex.bytes}), kDexHeaderLines + kLocalPopupLine) << length;
  }
  // A five-byte prefix whose every byte has the high bit set ends after five.
  DexFixture odd = buildDex({"Lcom/qyapp;"});
  odd.bytes.replace(odd.dataOffsets[0], 1, "\xFF\xFF\xFF\xFF\xFF");
  EXPECT_EQ(scan({odd.bytes}), kDexHeaderLines + kLocalPopupLine);
}

TEST_F(DexReaderTest, DamagedFilesEndAtTheRightPoint) {
  const DexFixture good = buildDex(sortedStrings({"Lcom/qyapp;", "Lcom/stub/StubApp;"}));
  auto withCount = [&](uint32_t count) {
    std::string b = good.bytes;
    patchLe32(b, 56, count);
    return b;
  };
  auto withIdsOff = [&](uint32_t count, uint32_t off) {
    std::string b = withCount(count);
    patchLe32(b, 60, off);
    return b;
  };
  std::string zeroCount = withIdsOff(0, 0xFFFFFFF0);
  std::string cutInSecond = good.bytes.substr(0, good.dataOffsets[1] + 5);
  std::string dataPastEnd = good.bytes;
  patchLe32(dataPastEnd, 0x70 + 4, static_cast<uint32_t>(good.bytes.size()));
  std::string cutPrefix = good.bytes;
  cutPrefix.resize(good.dataOffsets[1] + 1);
  patchLe32(cutPrefix, 0x70 + 4, good.dataOffsets[1] + 1 - 1);
  cutPrefix.back() = '\x80';  // a prefix byte that wants more
  struct Case {
    const char* what;
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"count 0, ids offset past the end", zeroCount, ""},
      {"63 bytes", good.bytes.substr(0, 63), "FAILED: read dex file: *: file of 63 bytes *"},
      {"empty file", "", "FAILED: read dex file: *: file of 0 bytes *"},
      {"cut in the second string", cutInSecond,
       kLocalPopupLine + "FAILED: * has no terminating zero"},
      {"second data item at the end", dataPastEnd,
       kLocalPopupLine + "FAILED: * starts past the end"},
      {"length prefix cut off", cutPrefix, kLocalPopupLine + "FAILED: * cut off"},
      {"count of 4 billion", withCount(0xFFFFFFFF), "*FAILED: *past the end"},
      {"count one larger", withCount(3), kLocalPopupLine + k360Lines + "FAILED: *"},
      {"ids off past the end", withIdsOff(1, 0x7FFFFFFF),
       "FAILED: *string identifier 0 runs past *"},
      {"identifier cut short", withIdsOff(1, static_cast<uint32_t>(good.bytes.size() - 2)),
       "FAILED: *string identifier 0 runs past *"},
  };
  for (const Case& c : cases) {
    const std::string got = scan({c.bytes});
    const std::string expected = kDexHeaderLines + c.expected;
    // '*' in the expectation stands for any text.
    std::string pattern;
    for (char ch : expected) {
      if (ch == '*') {
        pattern += "[\\s\\S]*";
      } else if (std::string("\\^$.|?+()[]{}").find(ch) != std::string::npos) {
        pattern += '\\';
        pattern += ch;
      } else {
        pattern += ch;
      }
    }
    EXPECT_TRUE(std::regex_match(got, std::regex(pattern))) << c.what << ":\n" << got;
  }
}

TEST_F(DexReaderTest, AnyFileIsReadByTheSameRules) {
  // Not a dex file: 64 bytes of which offsets 56 and 60 say one string at 0.
  std::string fake(64, '\0');
  fake.replace(0, 12, "\x0BLcom/qyapp;", 12);
  patchLe32(fake, 56, 1);
  patchLe32(fake, 60, 40);
  patchLe32(fake, 40, 0);
  EXPECT_EQ(scan({fake}), kDexHeaderLines + kLocalPopupLine);
}

TEST_F(DexReaderTest, AFileCutShortWhileItIsReadFailsWithoutFindingsFromVanishedBytes) {
  // The identifiers and the first strings lie in the file's first page, which
  // the cut keeps; everything from byte 4096 on vanishes.
  constexpr uint32_t kKept = 4096;
  const uint32_t dataStart = buildDexAt("", {0, 0, 0}).dataStart;
  auto at = [&](std::string& data, uint32_t fileOffset, const std::string& item) {
    data.resize(std::max<size_t>(data.size(), fileOffset - dataStart + item.size()), '\0');
    data.replace(fileOffset - dataStart, item.size(), item);
    return fileOffset - dataStart;
  };
  const std::string qy = "\x0BLcom/qyapp;" + std::string(1, '\0');
  const std::string stub = "\x12Lcom/stub/StubApp;" + std::string(1, '\0');
  const std::string mutil = "\x14Lmutil/OnlineDialog;" + std::string(1, '\0');
  // A finding in the first page; one in a vanished page; then one in the
  // first page again, read after the vanished page was touched.
  std::string apart;
  const uint32_t a = at(apart, dataStart, qy), b = at(apart, 3 * kKept, stub),
                 c = at(apart, dataStart + 100, mutil);
  // One string across the cut, whose first part alone holds a signature.
  std::string across;
  const uint32_t d =
      at(across, kKept - 20, "\x7F" + qy.substr(1, 11) + std::string(100, 'x') + stub.substr(1));
  // The same with no signature before the cut.
  std::string quiet;
  const uint32_t e = at(quiet, kKept - 20, std::string(120, 'x') + stub.substr(1));
  for (std::string* data : {&apart, &across, &quiet}) data->resize(4 * kKept, 'z');
  struct Case {
    const char* what;
    DexFixture dex;
    std::string whole, cut;  // what is appended from the whole file and from the cut one
  } cases[] = {
      {"a vanished string between two others", buildDexAt(apart, {a, b, c}),
       kLocalPopupLine + k360Lines + "dex文件中发现微云广告配置\n", kLocalPopupLine},
      {"a string across the cut", buildDexAt(across, {d}), k360Lines + kLocalPopupLine, ""},
      {"a string across the cut without a finding", buildDexAt(quiet, {e}), k360Lines, ""},
  };
  for (const Case& c : cases) {
    const std::string path = scanDir.file("cut.dex");
    writeBytes(path, c.dex.bytes);
    size_t before = logText().size();
    {
      const MappedFile whole(path, "read dex file");
      getStrings(whole, getStringsCount(whole));
    }
    EXPECT_EQ(logText().substr(before), c.whole) << c.what;

    before = logText().size();
    const MappedFile file(path, "read dex file");
    const int writer = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::ftruncate(writer, kKept), 0);
    ::close(writer);
    std::string failure;
    try {
      getStrings(file, getStringsCount(file));
    } catch (const Failure& f) {
      failure = f.what();
    }
    EXPECT_EQ(logText().substr(before), c.cut) << c.what;
    EXPECT_EQ(failure,
              "read dex file: " + path + ": the file changed or went away while it was read")
        << c.what;
  }
}

TEST_F(DexReaderTest, BytesInMemoryAreReadAsTheFileOfThem) {
  const DexFixture good = buildDex(sortedStrings({"Lcom/qyapp;", "Lcom/stub/StubApp;", "V"}));
  const std::string cut = good.bytes.substr(0, good.dataOffsets[2] + 1);
  for (const std::string& bytes : {good.bytes, cut}) {
    const std::string path = scanDir.file("memory.dex");
    writeBytes(path, bytes);
    auto reading = [&](const DexBytes& dex) {
      const size_t before = logText().size();
      std::string failure;
      try {
        getStrings(dex, getStringsCount(dex));
      } catch (const Failure& f) {
        failure = f.what();
      }
      return logText().substr(before) + "|" + failure;
    };
    const MappedFile file(path, "read dex file");
    const std::string fromFile = reading(file);
    const std::vector<uint8_t> copy(bytes.begin(), bytes.end());
    const std::string fromMemory = reading(DexBytes(copy.data(), copy.size(), path));
    EXPECT_EQ(fromMemory, fromFile);
    EXPECT_NE(fromMemory.find(kLocalPopupLine + k360Lines), std::string::npos) << fromMemory;
  }
  // A failure names the path given with the bytes.
  const std::string tooShort(63, 'x');
  try {
    getStringsCount(
        DexBytes(reinterpret_cast<const uint8_t*>(tooShort.data()), tooShort.size(), "in memory"));
    ADD_FAILURE() << "63 bytes read as a header";
  } catch (const Failure& f) {
    EXPECT_STREQ(f.what(),
                 "read dex file: in memory: file of 63 bytes is shorter than the 64-byte header");
  }
}

TEST(GetStringByteArr, AStringInsideAKnownRunEndsWhereTheRunEnds) {
  // Two strings; the second's data item ends its run at the file's end minus
  // one. Known, a string inside the first run is not looked through again:
  // the run given says where it ends.
  const std::string data = std::string(
                               "\x05"
                               "ab"
                               "\x01"
                               "Lc") +
                           '\0' +
                           "\x03"
                           "xyz" +
                           '\0';
  const DexFixture dex = buildDexAt(data, {0, 7});
  const DexBytes bytes(reinterpret_cast<const uint8_t*>(dex.bytes.data()), dex.bytes.size(), "t");
  auto text = [&](std::span<const uint8_t> s) {
    return std::string(reinterpret_cast<const char*>(s.data()), s.size());
  };
  const uint64_t first = dex.dataStart, second = dex.dataStart + 7;
  EXPECT_EQ(text(getStringByteArr(bytes, first)),
            "ab\x01"
            "Lc");
  EXPECT_EQ(text(getStringByteArr(bytes, first + 2)), "\x01Lc");  // its prefix is "b"
  EXPECT_EQ(text(getStringByteArr(bytes, second)), "xyz");

  KnownRuns known;
  EXPECT_EQ(text(getStringByteArr(bytes, first + 2, known)), "\x01Lc");  // nothing known yet
  known.add({first, first + 6});
  EXPECT_EQ(text(getStringByteArr(bytes, first + 2, known)), "\x01Lc");
  EXPECT_EQ(text(getStringByteArr(bytes, second, known)), "xyz");  // not in the run
  // A run that says otherwise than the bytes is believed: the zero is not
  // looked for inside it.
  KnownRuns shorter;
  shorter.add({first, first + 4});
  EXPECT_EQ(text(getStringByteArr(bytes, first + 2, shorter)), "\x01");
}

}  // namespace
