// SPDX-License-Identifier: MIT
// Tests of the ZIP reader on archives written to real files.
#include <cstdint>
#include <string>
#include <vector>

#include "scan/zip_format.h"
#include "scan/zip_reader_fixture.h"

namespace {

TEST_F(ZipReaderTest, NamesInCentralDirectoryOrderWithFoldersAndRepeats) {
  EXPECT_EQ(names({{"b.txt", "1"}, {"assets/", ""}, {"a.txt", "2"}, {"b.txt", "3"}}),
            (std::vector<std::string>{"b.txt", "assets/", "a.txt", "b.txt"}));
}

TEST_F(ZipReaderTest, NameDecoding) {
  ZipFixtureEntry cp437{"caf\x82.txt", "x"};  // 0x82 is 'é' in code page 437
  ZipFixtureEntry utf8{"\xE4\xB8\xAD.dex", "x", 8, 1 << 11};
  ZipFixtureEntry nul{std::string("classes.dex\0junk", 16), "x"};
  ZipFixtureEntry backslash{"assets\\url", "x"};
  // With the flag too, the bytes after the first zero are not part of the name.
  ZipFixtureEntry utf8Nul{std::string("classes.dex\0\xFF\xFE", 14), "x", 8, 1 << 11};
  EXPECT_EQ(names({cp437, utf8, nul, backslash, utf8Nul}),
            (std::vector<std::string>{"caf\xC3\xA9.txt", "\xE4\xB8\xAD.dex", "classes.dex",
                                      "assets/url", "classes.dex"}));
  // Without the flag the same bytes are code page 437.
  EXPECT_EQ(names({{"\xE4\xB8\xAD", "x"}}),
            (std::vector<std::string>{"\xCE\xA3\xE2\x95\x95\xC2\xA1"}));
}

TEST_F(ZipReaderTest, UnpacksEveryMethodAndChecksItsCrc) {
  const std::string data = sample();
  for (uint16_t method : {0, 8, 12, 14}) {
    EXPECT_EQ(unpackOne({"classes.dex", data, method}), data) << method;
    EXPECT_EQ(unpackOne({"empty.dex", "", method}), "") << method;
  }
  ZipFixtureEntry noEndMarker{"classes.dex", data, 14};
  noEndMarker.lzmaEndMarker = false;
  EXPECT_EQ(unpackOne(noEndMarker), data);
}

// Entries beyond the size inflated whole stream through a fixed buffer.
TEST_F(ZipReaderTest, LargeDeflateEntriesStream) {
  std::string big(70 << 20, '\0');
  for (size_t i = 0; i < big.size(); i += 4096) big[i] = static_cast<char>(i >> 12);
  EXPECT_EQ(unpackOne({"classes.dex", big}), big);
  ZipFixtureEntry badCrc{"classes.dex", big};
  badCrc.crc32 = 5;
  EXPECT_NE(unpackFailure(badCrc).find("CRC-32 mismatch"), std::string::npos);
  ZipFixtureEntry longer{"classes.dex", big};
  longer.uncompressedSize = big.size() + 1;
  EXPECT_NE(unpackFailure(longer).find("differs from the stated size"), std::string::npos);
  ZipFixtureEntry shorter{"classes.dex", big};
  shorter.uncompressedSize = big.size() - 1;
  EXPECT_NE(unpackFailure(shorter).find("longer than stated"), std::string::npos);
}

TEST_F(ZipReaderTest, DamagedEntriesFailClearly) {
  const std::string data = sample();
  struct Case {
    const char* what;
    ZipFixtureEntry entry;
    const char* message;
  };
  std::vector<Case> cases;
  for (uint16_t method : {0, 8, 12, 14}) {
    ZipFixtureEntry badCrc{"c.dex", data, method};
    badCrc.crc32 = 0x12345678;
    cases.push_back({"wrong CRC", badCrc, "CRC-32 mismatch"});
    ZipFixtureEntry longer{"c.dex", data, method};
    longer.uncompressedSize = data.size() + 1;
    cases.push_back({"stated size too large", longer, "stated"});
    ZipFixtureEntry shorter{"c.dex", data, method};
    shorter.uncompressedSize = data.size() - 1;
    cases.push_back({"stated size too small", shorter, "stated"});
    ZipFixtureEntry encrypted{"c.dex", data, method, 1};
    cases.push_back({"encrypted flag on plain data", encrypted, "entry is encrypted"});
  }
  cases.push_back({"method 9 (deflate64)", {"c.dex", data, 9}, "compression method 9"});
  cases.push_back({"method 93 (zstd)", {"c.dex", data, 93}, "compression method 93"});
  ZipFixtureEntry badLocal{"c.dex", data};
  badLocal.badLocalSignature = true;
  cases.push_back({"no local header", badLocal, "no local header"});
  ZipFixtureEntry huge{"c.dex", "abc"};
  huge.uncompressedSize = 0xF0000000;
  cases.push_back({"claim beyond deflate's ratio", huge, "more than the compressed data"});

  for (const Case& c : cases) {
    const std::string message = unpackFailure(c.entry);
    EXPECT_NE(message.find(c.message), std::string::npos)
        << c.what << " (method " << c.entry.method << "): " << message;
    EXPECT_NE(message.find("(c.dex)"), std::string::npos) << message;
  }
}

TEST_F(ZipReaderTest, DataRunningPastTheFileFails) {
  // The Failure message of unpacking the first entry of `bytes`.
  auto failureOf = [&](const std::string& bytes) -> std::string {
    const ZipArchive archive(write(bytes));
    try {
      unpacked(archive, 0);
    } catch (const Failure& f) {
      return f.what();
    }
    return "no failure";
  };
  auto patchLe32At = [](std::string& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
  };
  // The central record's local header offset far past the data.
  std::string farOffset = buildZip({{"c.dex", sample(), 0}});
  patchLe32At(farOffset, farOffset.find("PK\x01\x02") + 42, 0x7F000000);
  EXPECT_NE(failureOf(farOffset).find("no local header"), std::string::npos)
      << failureOf(farOffset);
  // Sizes larger than what follows the local header.
  std::string tooLong = buildZip({{"c.dex", "abcdef", 0}});
  patchLe32At(tooLong, tooLong.find("PK\x01\x02") + 20, 0x1000);
  patchLe32At(tooLong, tooLong.find("PK\x01\x02") + 24, 0x1000);
  EXPECT_NE(failureOf(tooLong).find("runs past the end"), std::string::npos) << failureOf(tooLong);
}

// Local records lie one after another before the central directory: a record
// that shares its header with another, lies inside another's data or reaches
// into the central directory makes the archive damaged, whichever entry is
// unpacked. Records of one name with data of their own are not overlaps.
TEST_F(ZipReaderTest, EntriesWhoseRecordsOverlapAreDamaged) {
  const std::string dex = sample();
  // The local record of a deflated classes.dex alone: what a second central
  // record can point at from inside another entry's data.
  const std::string alone = buildZip({{"classes.dex", dex}});
  const std::string localRecord = alone.substr(0, alone.find("PK\x01\x02"));

  ZipFixtureEntry sameHeader{"classes.dex", dex};
  sameHeader.statedLocalOffset = 0;
  ZipFixtureEntry insideOther{"classes.dex", dex};
  insideOther.statedLocalOffset = LocalFileHeader::kSize + std::string("assets/a.bin").size();
  ZipFixtureEntry intoDirectory{"b.txt", "tail", 0};
  intoDirectory.statedCompressedSize = 4 + 10;
  intoDirectory.uncompressedSize = 4 + 10;
  struct Case {
    const char* what;
    std::vector<ZipFixtureEntry> entries;
    size_t unpackedEntry;
    const char* reason;  // "" where it unpacks
  };
  const std::vector<Case> cases = {
      {"the same local header twice, the first record",
       {{"classes.dex", dex}, sameHeader},
       0,
       "another entry has the same local header"},
      {"the same local header twice, the second record",
       {{"classes.dex", dex}, sameHeader},
       1,
       "another entry has the same local header"},
      {"one entry's data inside another's",
       {{"assets/a.bin", localRecord, 0}, insideOther},
       1,
       "lies inside the entry before it"},
      {"the outer entry of the two",
       {{"assets/a.bin", localRecord, 0}, insideOther},
       0,
       "overlaps the next entry"},
      {"data that runs into the central directory",
       {{"a.txt", "head", 0}, intoDirectory},
       1,
       "overlaps the central directory"},
      {"one name, two records with data of their own",
       {{"classes.dex", dex}, {"classes.dex", dex + "x"}},
       1,
       ""},
      {"the entries before an overlapping one", {{"a.txt", "head", 0}, intoDirectory}, 0, ""},
  };
  for (const Case& c : cases) {
    const ZipArchive archive(write(buildZip(c.entries)));
    std::string failure;
    try {
      const std::string bytes = unpacked(archive, c.unpackedEntry);
      EXPECT_EQ(bytes, c.entries[c.unpackedEntry].data) << c.what;
    } catch (const Failure& f) {
      failure = f.what();
    }
    if (*c.reason == '\0') {
      EXPECT_EQ(failure, "") << c.what;
    } else {
      EXPECT_NE(failure.find("damaged archive ("), std::string::npos) << c.what << ": " << failure;
      EXPECT_NE(failure.find(c.reason), std::string::npos) << c.what << ": " << failure;
    }
  }
}

TEST_F(ZipReaderTest, ArchivesThatCannotBeOpened) {
  const std::string good = buildZip({{"a.txt", "hello"}});
  std::string badCentral = good;
  badCentral[badCentral.find("PK\x01\x02") + 3] = '\x09';
  std::string cdTooLarge = good;
  cdTooLarge[cdTooLarge.find("PK\x05\x06") + 15] = '\x7F';
  std::string nameTooLong = good;
  nameTooLong[nameTooLong.find("PK\x01\x02") + 29] = '\x7F';
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"empty file", "", "no end-of-central-directory"},
      {"text file", "this is not a zip archive at all, just text", "no end-of-central-directory"},
      {"cut end record", good.substr(0, good.size() - 5), "no end-of-central-directory"},
      {"bad central signature", badCentral, "damaged central directory"},
      {"central directory larger than the file", cdTooLarge, "larger than the archive"},
      {"name runs past the directory", nameTooLong, "runs past its end"},
      {"invalid UTF-8 name with the flag", buildZip({{"\xFF.dex", "x", 8, 1 << 11}}),
       "not valid UTF-8"},
  };
  for (const Case& c : cases) {
    EXPECT_NE(openFailure(c.bytes).find(c.message), std::string::npos)
        << c.what << ": " << openFailure(c.bytes);
  }
  // A folder where the archive should be.
  std::filesystem::create_directory(dir.file("sub.zip"));
  EXPECT_THROW(ZipArchive(dir.file("sub.zip")), Failure);
}

TEST_F(ZipReaderTest, CommentPrependedDataAndZip64) {
  const std::string data = sample();
  ZipFixtureOptions withComment;
  withComment.comment = std::string(300, 'c') + "PK";
  withComment.prepended = std::string(1000, 'p');
  {
    const ZipArchive archive(write(buildZip({{"a.txt", "1"}, {"classes.dex", data}}, withComment)));
    ASSERT_EQ(archive.entries().size(), 2u);
    EXPECT_EQ(unpacked(archive, 1), data);
  }
  ZipFixtureEntry big{"classes.dex", data};
  big.zip64 = true;
  ZipFixtureOptions zip64;
  zip64.zip64End = true;
  const ZipArchive archive(write(buildZip({{"a/", ""}, big}, zip64)));
  ASSERT_EQ(archive.entries().size(), 2u);
  EXPECT_EQ(archive.entries()[1].uncompressedSize, data.size());
  EXPECT_EQ(unpacked(archive, 1), data);
}

TEST_F(ZipReaderTest, MoreThan65535Entries) {
  std::vector<ZipFixtureEntry> entries;
  for (int i = 0; i < 70000; ++i) entries.push_back({"f" + std::to_string(i), "", 0});
  // With a ZIP64 end record, and without one: the 16-bit count has wrapped.
  for (bool withZip64 : {true, false}) {
    ZipFixtureOptions options;
    options.zip64End = withZip64;
    const ZipArchive archive(write(buildZip(entries, options)));
    ASSERT_EQ(archive.entries().size(), 70000u) << withZip64;
    EXPECT_EQ(archive.entries().back().name, "f69999");
  }
}

TEST_F(ZipReaderTest, TheEndRecordsCountMustMatchItsCentralDirectory) {
  const std::vector<ZipFixtureEntry> two = {{"a.txt", "1"}, {"classes.dex", "2"}};
  struct Case {
    const char* what;
    bool zip64;
    uint64_t stated;
    bool opens;
  } cases[] = {
      {"16-bit count right", false, 2, true},
      {"16-bit count one too many", false, 3, false},
      {"16-bit count one too few", false, 1, false},
      {"16-bit count zero", false, 0, false},
      {"ZIP64 count right", true, 2, true},
      {"ZIP64 count one too many", true, 3, false},
      {"ZIP64 count is not taken modulo 65,536", true, 2 + 65536, false},
  };
  for (const Case& c : cases) {
    ZipFixtureOptions options;
    options.zip64End = c.zip64;
    options.statedCount = c.stated;
    const std::string message = openFailure(buildZip(two, options));
    if (c.opens) {
      EXPECT_EQ(message, "") << c.what;
    } else {
      EXPECT_NE(message.find("damaged central directory"), std::string::npos)
          << c.what << ": " << message;
    }
  }
}

// An end record, as it stands at the end of an archive: no central directory
// and a comment of `commentLength` bytes.
std::string emptyEndRecord(uint16_t commentLength) {
  std::string end = "PK\x05\x06";
  end += std::string(16, '\0');
  end += static_cast<char>(commentLength & 0xFF);
  end += static_cast<char>(commentLength >> 8);
  return end;
}

TEST_F(ZipReaderTest, TheEndRecordIsTheOneWhoseCommentReachesTheEndOfTheFile) {
  const std::vector<ZipFixtureEntry> two = {{"assets/url", "u"}, {"classes.dex", sample()}};
  struct Case {
    const char* what;
    std::string comment;
    size_t cut;  // bytes cut off the end of the archive
    size_t entries;
  } cases[] = {
      {"a fake empty end record inside the comment", emptyEndRecord(0) + "and more comment", 0, 2},
      {"a fake whose comment length runs past the end", emptyEndRecord(500) + "x", 0, 2},
      {"a fake whose comment ends exactly at the end of the file is the last such",
       emptyEndRecord(4) + "tail", 0, 0},
      {"none reaches the end of the file: the last signature", "comment cut short", 3, 2},
      {"none reaches it, a fake is the last signature", emptyEndRecord(0) + "cut short", 3, 0},
  };
  for (const Case& c : cases) {
    ZipFixtureOptions options;
    options.comment = c.comment;
    const std::string bytes = buildZip(two, options);
    const ZipArchive archive(write(bytes.substr(0, bytes.size() - c.cut)));
    ASSERT_EQ(archive.entries().size(), c.entries) << c.what;
    if (c.entries == 2) {
      EXPECT_EQ(unpacked(archive, 1), sample()) << c.what;
    }
  }
}

// Deflate entries inflated whole reach the file and the CRC-32 in pieces: a
// size that is no multiple of a piece arrives whole, and a change in its
// last byte alone (stated CRC of the changed bytes) is caught.
TEST_F(ZipReaderTest, EntriesInflatedWholeAreWrittenAndCheckedToTheirLastByte) {
  for (const size_t size : {size_t{(1 << 20) + 5}, size_t{(4 << 20) - 1}}) {
    const std::string data = dexLike(size);
    EXPECT_EQ(unpackOne({"classes.dex", data}), data) << size;
    std::string changed = data;
    changed.back() ^= 1;
    const ZipArchive other(write(buildZip({{"classes.dex", changed}})));
    ZipFixtureEntry lastByte{"classes.dex", data};
    lastByte.crc32 = other.entries().at(0).crc32;
    EXPECT_NE(unpackFailure(lastByte).find("CRC-32 mismatch"), std::string::npos) << size;
  }
}

// Compressed data that the central record states shorter than it is: the
// codec runs out of input before its stream ends.
TEST_F(ZipReaderTest, CompressedDataCutShortFails) {
  struct Case {
    const char* what;
    ZipFixtureEntry entry;
    const char* message;
  } cases[] = {
      {"deflate, inflated whole", {"c.dex", dexLike(1 << 20), 8}, "damaged deflate data"},
      {"deflate, streamed", {"c.dex", dexLike(6 << 20), 8}, "deflate data ends early"},
      {"bzip2", {"c.dex", dexLike(1 << 20), 12}, "bzip2 data ends early"},
      {"LZMA", {"c.dex", dexLike(1 << 20), 14}, "LZMA data ends early"},
  };
  for (const Case& c : cases) {
    std::string bytes = buildZip({c.entry});
    const size_t sizeField = bytes.find("PK\x01\x02") + 20;
    uint32_t compressed = 0;
    for (int i = 3; i >= 0; --i)
      compressed = compressed << 8 | static_cast<uint8_t>(bytes[sizeField + i]);
    compressed /= 2;
    for (int i = 0; i < 4; ++i) bytes[sizeField + i] = static_cast<char>(compressed >> (8 * i));
    const ZipArchive archive(write(bytes));
    std::string message = "no failure";
    try {
      unpacked(archive, 0);
    } catch (const Failure& f) {
      message = f.what();
    }
    EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
  }
}

// A central record that marks a size or its local header's offset as held in
// a ZIP64 extra field must carry that value, whether or not its entry is
// ever unpacked.
TEST_F(ZipReaderTest, AFieldMarkedAsZip64MustHaveItsZip64Value) {
  const std::string data = sample();
  const std::string packed = deflateBytes(data);
  struct Case {
    const char* what;
    const char* name;
    uint8_t maxed;
    std::optional<std::string> extra;
    bool opens;
  } cases[] = {
      {"compressed size, no extra field", "classes.dex", kZip64Compressed, std::nullopt, false},
      {"uncompressed size, no extra field", "classes.dex", kZip64Uncompressed, std::nullopt, false},
      {"local header offset, no extra field", "classes.dex", kZip64Offset, std::nullopt, false},
      {"all three, on an entry that is not dex", "res/raw/a.bin",
       kZip64Compressed | kZip64Uncompressed | kZip64Offset, std::nullopt, false},
      {"all three, the ZIP64 field holds two", "classes.dex",
       kZip64Compressed | kZip64Uncompressed | kZip64Offset,
       zip64ExtraField({data.size(), packed.size()}), false},
      {"the ZIP64 field says it is longer than the extra field", "classes.dex", kZip64Uncompressed,
       zip64ExtraField({data.size()}).substr(0, 4) + "1234", false},
      {"only another extra field", "classes.dex", kZip64Uncompressed,
       std::string("\x55\x54\x01\x00\x00", 5), false},
      {"uncompressed size, held", "classes.dex", kZip64Uncompressed, zip64ExtraField({data.size()}),
       true},
      {"local header offset, held after another extra field", "classes.dex", kZip64Offset,
       std::string("\x55\x54\x01\x00\x00", 5) + zip64ExtraField({0}), true},
      {"uncompressed and compressed size, held in that order", "classes.dex",
       kZip64Compressed | kZip64Uncompressed, zip64ExtraField({data.size(), packed.size()}), true},
  };
  for (const Case& c : cases) {
    ZipFixtureEntry entry{c.name, data};
    entry.maxedFields = c.maxed;
    entry.centralExtra = c.extra;
    // First, where its local header is at offset 0.
    const std::string bytes = buildZip({entry, {"assets/url", "u", 0}});
    const std::string message = openFailure(bytes);
    if (c.opens) {
      ASSERT_EQ(message, "") << c.what;
      const ZipArchive archive(write(bytes));
      EXPECT_EQ(archive.entries()[0].uncompressedSize, data.size()) << c.what;
      EXPECT_EQ(unpacked(archive, 0), data) << c.what;
    } else {
      EXPECT_NE(message.find("ZIP64 extra field"), std::string::npos) << c.what << ": " << message;
      EXPECT_NE(message.find(std::string("'") + c.name + "'"), std::string::npos) << message;
    }
  }
}

// Where the ZIP64 end record is: at the offset its locator states or, with
// bytes prepended to the archive, right before the locator; the shift of the
// prepended bytes then applies to the local headers, ZIP64 ones included.
TEST_F(ZipReaderTest, Zip64ArchivesWithBytesPrependedAreRead) {
  const std::string data = sample();
  ZipFixtureEntry big{"classes2.dex", data + "2"};
  big.zip64 = true;
  const std::vector<ZipFixtureEntry> entries = {{"assets/url", "u"}, {"classes.dex", data}, big};
  struct Case {
    const char* what;
    std::string prepended;
    std::string extensible;
    std::optional<uint64_t> statedEnd64Offset;
  } cases[] = {
      {"nothing prepended", "", "", std::nullopt},
      {"1000 bytes prepended", std::string(1000, 'p'), "", std::nullopt},
      {"a prepended stub holding a ZIP signature", "MZ\x90\x00PK\x06\x06stub", "", std::nullopt},
      {"extensible data, nothing prepended", "", std::string(20, 'x'), std::nullopt},
      {"the locator states a wrong offset", "", "", 0},
  };
  for (const Case& c : cases) {
    ZipFixtureOptions options;
    options.zip64End = true;
    options.prepended = c.prepended;
    options.end64Extensible = c.extensible;
    options.statedEnd64Offset = c.statedEnd64Offset;
    const std::string bytes = buildZip(entries, options);
    const std::string message = openFailure(bytes);
    ASSERT_EQ(message, "") << c.what;
    const ZipArchive archive(write(bytes));
    ASSERT_EQ(archive.entries().size(), 3u) << c.what;
    EXPECT_EQ(unpacked(archive, 1), data) << c.what;
    EXPECT_EQ(unpacked(archive, 2), data + "2") << c.what;
  }
  // The last central record ends in the bytes of a locator that leads to no
  // ZIP64 end record: the end record's values stand.
  std::string locator("PK\x06\x07\0\0\0\0\x07\0\0\0\0\0\0\0\x01\0\0\0", 20);
  for (const std::string prepended : {"", "pppp"}) {
    ZipFixtureOptions options;
    options.prepended = prepended;
    const ZipArchive archive(
        write(buildZip({{"classes.dex", data}, {"z" + locator, "z", 0}}, options)));
    ASSERT_EQ(archive.entries().size(), 2u) << prepended;
    EXPECT_EQ(unpacked(archive, 0), data) << prepended;
  }
}

// Only a local header needs the central directory's stated offset: where it
// points outside the file, the names are read, and the first entry unpacked
// fails to find its local header.
TEST_F(ZipReaderTest, ACentralDirectoryOffsetOutsideTheFileFailsOnlyTheLocalHeaders) {
  struct Case {
    const char* what;
    bool zip64;
    uint64_t statedOffset;
  } cases[] = {
      {"32-bit, past the end", false, 0xFFFFFF00},
      {"ZIP64, past the end", true, uint64_t{1} << 40},
      {"ZIP64, just above 2^63", true, (uint64_t{1} << 63) + 5},
      {"ZIP64, the largest", true, UINT64_MAX},
  };
  for (const Case& c : cases) {
    ZipFixtureOptions options;
    options.zip64End = c.zip64;
    options.statedCdOffset = c.statedOffset;
    const std::string message =
        openFailure(buildZip({{"assets/url", "u"}, {"res/a.xml", "a"}}, options));
    ASSERT_EQ(message, "") << c.what;
    EXPECT_EQ(names({{"assets/url", "u"}, {"res/a.xml", "a"}}, options),
              (std::vector<std::string>{"assets/url", "res/a.xml"}))
        << c.what;
    const ZipArchive archive(write(buildZip({{"assets/url", "u"}, {"classes.dex", "d"}}, options)));
    std::string failure = "no failure";
    try {
      unpacked(archive, 1);
    } catch (const Failure& f) {
      failure = f.what();
    }
    EXPECT_NE(failure.find("no local header"), std::string::npos) << c.what << ": " << failure;
  }
}

// The dictionary that a stream reaches back into is no larger than the
// entry's stated size: a stream that reaches further back is damaged.
TEST_F(ZipReaderTest, AnLzmaStreamReachingBeyondItsDictionaryIsDamaged) {
  std::string twice;
  uint32_t x = 7;
  for (int i = 0; i < 64 << 10; ++i) {
    x = x * 1103515245 + 12345;
    twice += static_cast<char>(x >> 24);
  }
  twice += twice;
  EXPECT_EQ(unpackOne({"c.dex", twice, 14}), twice);
  // Stated at 4 KiB, with an end marker: the decoder's dictionary holds
  // 4 KiB and the repeat reaches back 64 KiB.
  ZipFixtureEntry small{"c.dex", twice, 14};
  small.uncompressedSize = 4096;
  EXPECT_NE(unpackFailure(small).find("damaged LZMA data"), std::string::npos)
      << unpackFailure(small);
}

}  // namespace
