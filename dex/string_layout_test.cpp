// SPDX-License-Identifier: MIT
// getStrings on string tables whose identifiers share, overlap or interleave
// their strings, against a plain reading written here: per identifier, skip
// the length prefix, find the zero, decode strict UTF-8 to code points and
// take the first row of each table whose code points occur.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "base/failure.h"
#include "base/mapped_file.h"
#include "dex/signature_tables.h"
#include "dex/string_table_reader.h"
#include "testing/dex_writer.h"
#include "testing/expected_lines.h"
#include "testing/window_fixture.h"
#include "testing/zip_writer.h"

namespace {

// Strict UTF-8 to code points, or nothing when the bytes aren't.
std::optional<std::u32string> decodeStrict(const std::string& bytes) {
  std::u32string out;
  size_t i = 0;
  while (i < bytes.size()) {
    const auto b0 = static_cast<uint8_t>(bytes[i]);
    size_t n;
    char32_t cp, least;
    if (b0 < 0x80) {
      n = 1, cp = b0, least = 0;
    } else if (b0 >= 0xC0 && b0 < 0xE0) {
      n = 2, cp = b0 & 0x1F, least = 0x80;
    } else if (b0 >= 0xE0 && b0 < 0xF0) {
      n = 3, cp = b0 & 0x0F, least = 0x800;
    } else if (b0 >= 0xF0 && b0 < 0xF8) {
      n = 4, cp = b0 & 0x07, least = 0x10000;
    } else {
      return std::nullopt;
    }
    if (bytes.size() - i < n) return std::nullopt;
    for (size_t k = 1; k < n; ++k) {
      const auto b = static_cast<uint8_t>(bytes[i + k]);
      if ((b & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < least || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return std::nullopt;
    out += cp;
    i += n;
  }
  return out;
}

template <size_t N>
const SignatureRow* firstRow(const SignatureRow (&table)[N], const std::u32string& text) {
  for (const SignatureRow& row : table) {
    if (text.find(*decodeStrict(std::string(row.substring))) != std::u32string::npos) return &row;
  }
  return nullptr;
}

std::string findingsOf(const std::string& bytes) {
  const std::optional<std::u32string> text = decodeStrict(bytes);
  if (!text) return "";
  std::string lines;
  if (const SignatureRow* row = firstRow(kProtectorSignatures, *text)) {
    lines += std::string(row->message) + "\n" + kUnpackReminderLine;
  }
  if (const SignatureRow* row = firstRow(kAdSignatures, *text)) {
    lines += std::string(row->message) + "\n";
  }
  return lines;
}

// What getStrings appends, and the reason it fails with (empty when it
// doesn't).
struct Reading {
  std::string lines;
  std::string failure;
};

Reading plainReading(const std::string& file) {
  auto byte = [&](uint64_t at) { return static_cast<uint8_t>(file[at]); };
  auto le32 = [&](uint64_t at) {
    return uint64_t{byte(at)} | uint64_t{byte(at + 1)} << 8 | uint64_t{byte(at + 2)} << 16 |
           uint64_t{byte(at + 3)} << 24;
  };
  Reading reading;
  const uint64_t count = le32(56), idsOff = le32(60);
  for (uint64_t i = 0; i < count; ++i) {
    if (idsOff + 4 * i + 4 > file.size()) {
      reading.failure = "string identifier " + std::to_string(i) + " runs past the end";
      return reading;
    }
    const uint64_t offset = le32(idsOff + 4 * i);
    if (offset >= file.size()) {
      reading.failure = "string data at " + std::to_string(offset) + " starts past the end";
      return reading;
    }
    uint64_t p = offset;
    for (int k = 0; k < 5; ++k) {
      if (p == file.size()) {
        reading.failure = "length prefix at " + std::to_string(offset) + " cut off";
        return reading;
      }
      if (byte(p++) < 0x80) break;
    }
    const size_t zero = file.find('\0', p);
    if (zero == std::string::npos) {
      reading.failure = "string at " + std::to_string(offset) + " has no terminating zero";
      return reading;
    }
    reading.lines += findingsOf(file.substr(p, zero - p));
  }
  return reading;
}

class StringLayoutTest : public WindowTest {
 protected:
  // getStrings on a file of these bytes.
  Reading read(const std::string& bytes) {
    const std::string path = scanDir.file("layout.dex");
    writeBytes(path, bytes);
    const size_t before = logText().size();
    Reading reading;
    try {
      const MappedFile file(path, "test");
      getStrings(file, getStringsCount(file));
    } catch (const Failure& f) {
      const std::string prefix = "read dex file: " + path + ": ";
      reading.failure = f.what();
      EXPECT_EQ(reading.failure.substr(0, prefix.size()), prefix);
      reading.failure.erase(0, prefix.size());
    }
    reading.lines = logText().substr(before);
    return reading;
  }

  // getStrings reads `bytes` as the plain reading does; returns its lines.
  std::string readsPlainly(const std::string& bytes, const std::string& what) {
    const Reading expected = plainReading(bytes);
    const Reading got = read(bytes);
    EXPECT_EQ(got.lines, expected.lines) << what;
    EXPECT_EQ(got.failure, expected.failure) << what;
    return got.lines;
  }
};

std::vector<uint32_t> range(uint32_t from, uint32_t to) {
  std::vector<uint32_t> offsets;
  for (uint32_t o = from; o < to; ++o) offsets.push_back(o);
  return offsets;
}

std::string repeat(const std::string& s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// Signatures of both tables with invalid UTF-8 between them: C0 80, a lone
// surrogate (ED A0 80), a cut sequence (E4 B8 before an ASCII byte).
const std::string kMixed =
    "LLLLLLcom/stub/StubApp;xx\xC0\x80LLLs/h/e/l/l/A;Lcom/qyapp;\xED\xA0\x80Lmutil/OnlineDialog;"
    "\xE4\xB8"
    "ArmadilloL\xE4\xB8\xADLcom/mx/dA/dpa;Lnp/\u0781;LL";

TEST_F(StringLayoutTest, SharedAndOverlappingStringsAsAPlainReading) {
  // Ordinary strings with prefixes, some with signatures, one after another.
  const std::vector<std::string> ordinary = {
      "Ljava/lang/Object;", "Lcom/stub/StubApp;",          "V",
      "Lcom/ysh/dialog;xx", "\xF0\x9F\x98\x80Lnp/\u0781;", kMixed};
  std::string strings;
  std::vector<uint32_t> starts, inside;
  for (const std::string& s : ordinary) {
    starts.push_back(static_cast<uint32_t>(strings.size()));
    strings += uleb128(static_cast<uint32_t>(s.size())) + s + '\0';
    for (uint32_t k = 1; k < s.size(); k += 3) inside.push_back(starts.back() + k);
  }
  std::vector<uint32_t> interleaved = starts;
  interleaved.insert(interleaved.end(), inside.begin(), inside.end());
  interleaved.insert(interleaved.end(), starts.begin(), starts.end());  // duplicates
  std::mt19937 random(7);
  std::vector<uint32_t> shuffled = interleaved;
  std::shuffle(shuffled.begin(), shuffled.end(), random);
  std::vector<uint32_t> backIntoEarlier = starts;  // in order, then inside the first ones
  backIntoEarlier.insert(backIntoEarlier.end(), inside.begin(), inside.end());

  const std::string one = uleb128(4000) + repeat("a", 3000) + "Lcom/qyapp;" + repeat("a", 989);
  const std::string mixed = kMixed + '\0';
  std::vector<uint32_t> descending = range(0, static_cast<uint32_t>(kMixed.size()));
  std::reverse(descending.begin(), descending.end());
  struct Case {
    const char* what;
    std::string data;
    std::vector<uint32_t> offsets;
  } cases[] = {
      {"all identifiers at one string", one + '\0', std::vector<uint32_t>(500, 0)},
      {"consecutive offsets in one string", mixed, range(0, static_cast<uint32_t>(mixed.size()))},
      {"descending offsets in one string", mixed, descending},
      {"interleaved, shuffled, duplicated", strings, shuffled},
      {"in order, then back inside earlier strings", strings, backIntoEarlier},
  };
  for (const Case& c : cases) readsPlainly(buildDexAt(c.data, c.offsets).bytes, c.what);

  // The plain reading itself, on the cases whose result is plain to see.
  EXPECT_EQ(read(buildDexAt(one + '\0', std::vector<uint32_t>(500, 0)).bytes).lines,
            repeat("dex文件中发现本地弹窗配置\n", 500));
  // From offset 0 the C0 80 spoils the string, before the lone surrogate
  // nothing counts, and after the cut sequence only the last signatures do.
  const auto beforeSurrogate = static_cast<uint32_t>(kMixed.find("Lcom/qyapp;") - 1);
  const auto afterCut = static_cast<uint32_t>(kMixed.find("Armadillo"));
  EXPECT_EQ(read(buildDexAt(mixed, {0, beforeSurrogate, afterCut}).bytes).lines,
            "加固状态:蛮犀加固\n" + kUnpackReminderLine + "dex文件中发现np弹窗配置\n");
}

TEST_F(StringLayoutTest, ACutStringAfterSharedFindingsEndsTheReadThere) {
  // Three identifiers into one string, then one back inside it, then one at
  // a string that the end of the file cuts off.
  const std::string data = "\x10Lcom/qyapp;Lcom/stub/StubApp;" + std::string(1, '\0') + "\x05Lcom";
  const DexFixture dex = buildDexAt(data, {0, 1, 11, 5, 31});
  const std::string k360Lines = "加固状态:360加固\n" + kUnpackReminderLine;
  const Reading got = read(dex.bytes);
  EXPECT_EQ(got.lines, k360Lines + kLocalPopupLine + k360Lines + k360Lines + k360Lines);
  EXPECT_EQ(got.failure,
            "string at " + std::to_string(dex.dataStart + 31) + " has no terminating zero");
  readsPlainly(dex.bytes, "cut string");
}

TEST_F(StringLayoutTest, AppendsThatFailInsideTheMatchersDontEndTheRead) {
  // Findings of fresh and of shared strings, with the log pane gone.
  const std::string data = "\x10Lcom/qyapp;Lcom/stub/StubApp;" + std::string(1, '\0');
  const DexFixture dex = buildDexAt(data, {0, 1, 11, 5, 0});
  delete root.data();
  ASSERT_TRUE(EditText2.isNull());
  const Reading got = read(dex.bytes);
  EXPECT_EQ(got.failure, "");
  EXPECT_EQ(got.lines, "");
}

// Random pieces of string data: signatures, near misses, valid and invalid
// UTF-8, zeros and length-prefix-like bytes.
std::string randomData(std::mt19937& random) {
  static const std::vector<std::string> kPieces = {"Ljava/lang/Object;",
                                                   "LLLLLLLL",
                                                   "Lcom/stub/",
                                                   "Armadill",
                                                   "Lnp/",
                                                   "ecom/qyapp;",
                                                   "a",
                                                   "\xC0\x80",
                                                   "\xED\xA0\x80",
                                                   "\xE4\xB8",
                                                   "\x80",
                                                   "\xF4\x90\x80\x80",
                                                   "\xFF",
                                                   "\xE4\xB8\xAD",
                                                   "\xF0\x9F\x98\x80",
                                                   "\xDE\x81",
                                                   std::string(1, '\0'),
                                                   std::string(1, '\0'),
                                                   "\x85\x01",
                                                   "\x0B"};
  std::vector<std::string> pieces = kPieces;
  for (const SignatureRow& row : kProtectorSignatures) pieces.emplace_back(row.substring);
  for (const SignatureRow& row : kAdSignatures) pieces.emplace_back(row.substring);
  std::string data;
  const size_t count = 1 + random() % 40;
  for (size_t i = 0; i < count; ++i) data += pieces[random() % pieces.size()];
  return data + '\0';
}

std::vector<uint32_t> randomOffsets(std::mt19937& random, uint32_t size) {
  const uint32_t count = 1 + random() % 50;
  const uint32_t from = random() % size;
  std::vector<uint32_t> offsets;
  switch (random() % 5) {
    case 0:  // all at one offset
      offsets.assign(count, from);
      break;
    case 1:  // consecutive, up or down
      for (uint32_t i = 0; i < count && from + i < size; ++i) offsets.push_back(from + i);
      if (random() % 2) std::reverse(offsets.begin(), offsets.end());
      break;
    case 2:  // increasing
      for (uint32_t i = 0; i < count; ++i) offsets.push_back(random() % size);
      std::sort(offsets.begin(), offsets.end());
      break;
    default:  // any order, with repeats
      for (uint32_t i = 0; i < count; ++i) {
        offsets.push_back(i > 0 && random() % 4 == 0 ? offsets[random() % i] : random() % size);
      }
  }
  return offsets;
}

TEST_F(StringLayoutTest, RandomLayoutsAsAPlainReading) {
  int withFindings = 0, failing = 0;
  for (unsigned seed = 1; seed <= 150; ++seed) {
    std::mt19937 random(seed);
    const std::string data = randomData(random);
    std::string bytes = buildDexAt(data, randomOffsets(random, data.size())).bytes;
    // Now and then the file ends early, inside the identifiers or the data.
    if (random() % 5 == 0) bytes.resize(64 + random() % (bytes.size() - 63));
    const std::string lines = readsPlainly(bytes, "seed " + std::to_string(seed));
    withFindings += !lines.empty();
    failing += !plainReading(bytes).failure.empty();
  }
  // The layouts reach both outcomes often.
  EXPECT_GT(withFindings, 40);
  EXPECT_GT(failing, 15);
}

TEST_F(StringLayoutTest, HostileLayoutsTakeTimeOfTheirSize) {
  // Read string by string, these take 10 s and more; read once, milliseconds.
  const std::string as = uleb128(1 << 20) + std::string(1 << 20, 'a') + '\0';
  const std::string ls = std::string(1 << 19, 'L') + '\0';
  std::vector<uint32_t> descending = range(0, 8192);
  std::reverse(descending.begin(), descending.end());
  std::vector<uint32_t> afterLater = {(1u << 19) + 1};
  for (uint32_t o = 0; o < 8192; ++o) afterLater.push_back(o);
  // Two strings of 4 MiB read in order, then identifiers inside them by turns.
  const std::string twoLong = std::string(1, '\x01') + std::string(4 << 20, 'a') + '\0' + '\x01' +
                              std::string(4 << 20, 'b') + '\0';
  std::vector<uint32_t> byTurns = {0, (4u << 20) + 2};
  for (uint32_t k = 1; k <= 16384; ++k) {
    byTurns.push_back(k);
    byTurns.push_back((4u << 20) + 2 + k);
  }
  struct Case {
    const char* what;
    DexFixture dex;
  } cases[] = {
      {"65,536 identifiers at one 1 MiB string", buildDexAt(as, std::vector<uint32_t>(65536, 0))},
      {"32,768 identifiers by turns in two 4 MiB strings", buildDexAt(twoLong, byTurns)},
      {"8,192 consecutive identifiers in 512 KiB of 'L'", buildDexAt(ls, range(0, 8192))},
      {"the same, descending", buildDexAt(ls, descending)},
      {"the same, after a string further on", buildDexAt(ls + "\x01V" + '\0', afterLater)},
  };
  for (const Case& c : cases) {
    const auto t0 = std::chrono::steady_clock::now();
    const Reading got = read(c.dex.bytes);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(got.lines, "") << c.what;
    EXPECT_EQ(got.failure, "") << c.what;
    EXPECT_LT(seconds, 2.0) << c.what;
  }
}

}  // namespace
