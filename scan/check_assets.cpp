// SPDX-License-Identifier: MIT
// CheckAssets, extractDex and reNameDex.
#include "scan/check_assets.h"

#include <string_view>
#include <unordered_map>

#include "app/log_pane.h"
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

void extractDex(const ZipArchive& archive, const std::string& wjpath, ScratchList& scratch) {
  const std::vector<ZipEntry>& entries = archive.entries();
  std::unordered_map<std::string_view, const ZipEntry*> lastOfName;
  for (const ZipEntry& entry : entries) {
    if (isDexEntryName(entry.name)) lastOfName[entry.name] = &entry;
  }
  for (const ZipEntry& entry : entries) {
    if (!isDexEntryName(entry.name)) continue;
    const std::string path = reNameDex(wjpath);
    const UniqueFd file = createNewFile(path);
    scratch.push_back(path);
    archive.unpack(*lastOfName.at(entry.name), file.get(), path);
  }
}

void CheckAssets(const std::string& newname, const std::string& wjpath, ScratchList& scratch) {
  const ZipArchive archive(joinPath(wjpath, newname));
  const std::string verdict = assetVerdict(archive.entries());
  extractDex(archive, wjpath, scratch);
  AppendLog(verdict + "\n");
  CheckDex(scratch);
}
