// SPDX-License-Identifier: MIT
// Writes the seed corpora of the fuzz targets, made by the test fixtures'
// ZIP and dex writers: make_seeds ZIP_DIR DEX_DIR
#include <cstdio>
#include <string>
#include <vector>

#include "testing/dex_writer.h"
#include "testing/zip_writer.h"

// Builds one dex image whose strings hold signatures, writes it whole and cut short beside one
// without strings, then packs the same image into archives that differ in method, flags and
// layout. A wrong argument count returns 2 before anything is written.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_seeds ZIP_DIR DEX_DIR\n");
    return 2;
  }
  const std::string zipDir = argv[1], dexDir = argv[2];
  // The padded string has 209 bytes, more than the 127 a one-byte length prefix can hold, so its
  // prefix takes two.
  const std::vector<std::string> strings =
      sortedStrings({"<init>", "Lcom/stub/StubApp;", "Lmutil/OnlineDialog;", "Lnp/\u0781;", "V",
                     std::string(200, 'a') + "Armadillo", "Ljava/lang/Object;"});
  const std::string dex = buildDex(strings).bytes;
  writeBytes(dexDir + "/signatures.dex", dex);
  writeBytes(dexDir + "/empty.dex", buildDex({}).bytes);
  writeBytes(dexDir + "/cut.dex", dex.substr(0, dex.size() - 3));

  int n = 0;
  // Counts on through n over all calls: the loop below writes seed0.zip to seed3.zip, the last
  // call seed8.zip.
  auto zip = [&](const std::vector<ZipFixtureEntry>& entries,
                 const ZipFixtureOptions& options = {}) {
    writeBytes(zipDir + "/seed" + std::to_string(n++) + ".zip", buildZip(entries, options));
  };
  for (uint16_t method : {0, 8, 12, 14}) {
    zip({{"assets/url", "u", method}, {"classes.dex", dex, method}, {"assets/", "", 0}});
  }
  ZipFixtureEntry noMarker{"classes.dex", dex, 14};
  // Without the marker, only the recorded size tells where the LZMA data ends.
  noMarker.lzmaEndMarker = false;
  zip({noMarker});
  ZipFixtureEntry big{"classes2.dex", dex};
  big.zip64 = true;
  ZipFixtureOptions zip64;
  zip64.zip64End = true;
  zip64.comment = "comment";
  zip({{"a\\b.dex", dex, 0}, big}, zip64);
  zip({{"\xE4\xB8\xAD.dex", dex, 8, 1 << 11}, {"classes.dex", dex, 8, 1}, {"x.dex", dex, 99}});
  ZipFixtureOptions prepended;
  prepended.prepended = "MZ stub";
  zip({{"classes.dex", dex}, {"classes.dex", dex, 0}}, prepended);
  // ZIP64 with bytes prepended, and a record whose offset alone is in its
  // ZIP64 extra field.
  ZipFixtureOptions zip64Prepended = zip64;
  // The copy keeps the ZIP64 end record and the comment.
  zip64Prepended.prepended = "MZ stub";
  ZipFixtureEntry offsetOnly{"classes3.dex", dex, 14};
  offsetOnly.maxedFields = kZip64Offset;
  offsetOnly.centralExtra = zip64ExtraField({0});
  zip({offsetOnly, big}, zip64Prepended);
  return 0;
}
