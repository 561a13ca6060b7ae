// SPDX-License-Identifier: MIT
// One archive of the scan folder: its asset verdict, its dex entries written
// out as scratch dex files under names drawn at random, the verdict line,
// then the dex scan.
#include "scan/check_assets.h"

#include <cerrno>
#include <string_view>
#include <unordered_map>

#include "base/append_log.h"
#include "base/failure.h"
#include "dex/string_table_reader.h"
#include "scan/asset_markers.h"
#include "scan/extension_rule.h"
#include "scan/scan_folder.h"

const char* assetVerdict(const std::vector<ZipEntry>& entries) {
  for (const AssetMarker& marker : kAssetMarkers) {
    for (const ZipEntry& entry : entries) {
      if (entry.name == marker.entryName) return marker.message;
    }
  }
  return kNoAssetMarker;
}

bool isDexEntryName(const std::string& name) {
  return extensionOf(name) == ".dex";
}

std::mt19937& scratchNameSource() {
  static std::mt19937 source{std::random_device{}()};
  return source;
}

std::string reNameDex(const std::string& wjpath) {
  static constexpr char kAlphabet[] = "123456789abcdef";
  std::uniform_int_distribution<int> pick(0, sizeof kAlphabet - 2);
  std::string name;
  for (int i = 0; i < 6; ++i) name += kAlphabet[pick(scratchNameSource())];
  return joinPath(wjpath, name + ".dex");
}

namespace {

// Creates a new scratch dex file on `scratch` and sets `path` to it. A drawn
// name that is taken is left alone and another one drawn, up to
// kScratchDraws names, so that the run's own earlier scratch files (or the
// user's files) end it only when the folder is all but full of such names.
WrittenFile createScratchFile(const std::string& wjpath, ScratchList& scratch, std::string& path) {
  static constexpr int kScratchDraws = 100;
  for (int draw = 0; draw < kScratchDraws; ++draw) {
    path = reNameDex(wjpath);
    // reNameDex gives the path; the list takes the name in the folder.
    WrittenFile file = scratch.createNew(path.substr(path.rfind('/') + 1));
    if (file.valid()) return file;
    if (errno != EEXIST) failErrno("create scratch dex file", path);
  }
  fail("create scratch dex file", path,
       "File exists (" + std::to_string(kScratchDraws) + " names drawn, all taken)",
       FailureKind::NameTaken);
}

}  // namespace

void extractDex(const ZipArchive& archive, const std::string& wjpath, ScratchList& scratch) {
  const std::vector<ZipEntry>& entries = archive.entries();
  std::unordered_map<std::string_view, const ZipEntry*> lastOfName;
  for (const ZipEntry& entry : entries) {
    if (isDexEntryName(entry.name)) lastOfName[entry.name] = &entry;
  }
  for (const ZipEntry& entry : entries) {
    if (!isDexEntryName(entry.name)) continue;
    std::string path;
    const WrittenFile file = createScratchFile(wjpath, scratch, path);
    archive.unpack(*lastOfName.at(entry.name), file, path);
  }
}

void CheckAssets(const std::string& newname, const ScanFolder& wjpath, ScratchList& scratch) {
  const ZipArchive archive(wjpath, newname, wjpath.pathOf(newname));
  const std::string verdict = assetVerdict(archive.entries());
  extractDex(archive, wjpath.path(), scratch);
  AppendLog(verdict + "\n");
  CheckDex(scratch);
}
