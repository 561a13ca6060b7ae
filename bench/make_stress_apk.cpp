// SPDX-License-Identifier: MIT
// Writes the APKs of the benchmark corpora that stress one cost each: string
// tables whose identifiers share or overlap one big string, a dex file full
// of findings, folders of many small APKs, entries too big for one buffer,
// and archives with thousands of dex entries of one name.
// Usage: make_stress_apk KIND OUT [N]
//   shared-string OUT          262,144 identifiers, all at one 1 MiB string
//                              of descriptor text that holds no signature
//   shared-string-finding OUT  the same, the string holding one ad signature
//   overlapping-strings OUT    16,384 identifiers at consecutive offsets
//                              inside one 1 MiB string of 'L' bytes
//   many-findings OUT          100,000 strings that each hold an ad signature
//   small DIR N                N APKs of one 3,000-string dex each, in DIR
//   big OUT MIB [DEX]          one dex entry of MIB MiB: the dex file DEX (a
//                              real one) over and over, or synthetic content
//   many-dex OUT N             N dex entries, all named classes.dex
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bench/synthetic_dex.h"
#include "dex/signature_tables.h"
#include "testing/dex_writer.h"
#include "testing/zip_writer.h"

namespace {

constexpr uint32_t kHeaderSize = 0x70;
constexpr size_t kBigString = 1 << 20;

bool holdsSignature(std::string_view text) {
  for (const SignatureRow& row : kProtectorSignatures) {
    if (text.find(row.substring) != std::string_view::npos) return true;
  }
  for (const SignatureRow& row : kAdSignatures) {
    if (text.find(row.substring) != std::string_view::npos) return true;
  }
  return false;
}

// A dex file with one string data item (ASCII `text`) and `ids` string
// identifiers; identifier i points `step` * i bytes into the item.
std::string oneStringDex(const std::string& text, uint32_t ids, uint32_t step) {
  std::string dex = buildDex({}).bytes;
  patchLe32(dex, 56, ids);
  patchLe32(dex, 60, kHeaderSize);
  const auto item = static_cast<uint32_t>(kHeaderSize + 4 * ids);
  dex.resize(item);
  for (uint32_t i = 0; i < ids; ++i) patchLe32(dex, kHeaderSize + 4 * i, item + step * i);
  return dex + uleb128(static_cast<uint32_t>(text.size())) + text + '\0';
}

// 1 MiB of descriptor text: a few hundred strings of the string table's
// shapes, over and over.
std::string descriptorText() {
  std::mt19937 random(7);
  std::string pattern;
  while (pattern.size() < 8000) pattern += randomDexString(random);
  std::string text;
  while (text.size() < kBigString) text += pattern;
  text.resize(kBigString);
  return text;
}

std::vector<ZipFixtureEntry> apkWith(std::string dex) {
  std::vector<ZipFixtureEntry> entries;
  entries.push_back({"AndroidManifest.xml", std::string(2000, 'm')});
  entries.push_back({"classes.dex", std::move(dex)});
  entries.push_back({"resources.arsc", std::string(20000, 'r')});
  return entries;
}

std::string sharedString(bool withFinding) {
  std::string text = descriptorText();
  if (holdsSignature(text)) throw std::logic_error("descriptor text holds a signature");
  if (withFinding) text.replace(text.size() / 2, 11, "Lcom/qyapp;");
  return oneStringDex(text, 262144, 0);
}

std::string manyFindings() {
  std::mt19937 random(11);
  std::vector<std::string> findings;
  for (int i = 0; i < 100000; ++i) {
    const SignatureRow& row = kAdSignatures[i % std::size(kAdSignatures)];
    findings.push_back(std::string(row.substring) + "$" + std::to_string(i));
  }
  return syntheticDex(random, 10000, 1000000, findings);
}

// `chunk` repeated, each copy further apart than deflate's window reaches:
// compressed as a fresh copy would be. Without a template, a synthetic dex
// file followed by code-like bytes.
std::string bigDex(size_t bytes, const std::string& templatePath) {
  std::mt19937 random(13);
  std::string dex, chunk;
  if (templatePath.empty()) {
    dex = syntheticDex(random, 40000, 0, {"Lcom/qyapp;"});
    chunk = codeLikeBytes(random, 16 << 20);
  } else {
    chunk = readBytes(templatePath);
    if (chunk.size() < (1 << 20)) throw std::invalid_argument("template dex under 1 MiB");
  }
  dex.reserve(bytes);
  while (dex.size() < bytes) dex += chunk.substr(0, std::min(chunk.size(), bytes - dex.size()));
  return dex;
}

void writeSmall(const std::string& dir, int count) {
  std::filesystem::create_directories(dir);
  for (int i = 1; i <= count; ++i) {
    std::mt19937 random(static_cast<unsigned>(1000 + i));
    auto entries =
        apkWith(syntheticDex(random, 3000, 150000, {"Lcom/qyapp;", "Lmutil/OnlineDialog;"}));
    char name[32];
    std::snprintf(name, sizeof name, "/small%04d.apk", i);
    writeBytes(dir + name, buildZip(entries));
  }
}

std::string manyDex(int count) {
  std::mt19937 random(17);
  std::vector<ZipFixtureEntry> entries;
  entries.push_back({"AndroidManifest.xml", std::string(2000, 'm')});
  for (int i = 0; i < count; ++i)
    entries.push_back({"classes.dex", syntheticDex(random, 20, 200, {})});
  return buildZip(entries);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 2) {
    std::fprintf(stderr, "usage: make_stress_apk KIND OUT [N]\n");
    return 2;
  }
  const std::string& kind = args[0];
  const std::string& out = args[1];
  const int n = args.size() > 2 ? std::stoi(args[2]) : 0;
  const std::string extra = args.size() > 3 ? args[3] : "";
  if (kind == "shared-string") {
    writeBytes(out, buildZip(apkWith(sharedString(false))));
  } else if (kind == "shared-string-finding") {
    writeBytes(out, buildZip(apkWith(sharedString(true))));
  } else if (kind == "overlapping-strings") {
    writeBytes(out, buildZip(apkWith(oneStringDex(std::string(kBigString, 'L'), 16384, 1))));
  } else if (kind == "many-findings") {
    writeBytes(out, buildZip(apkWith(manyFindings())));
  } else if (kind == "small" && n > 0) {
    writeSmall(out, n);
  } else if (kind == "big" && n > 0) {
    writeBytes(out, buildZip(apkWith(bigDex(static_cast<size_t>(n) << 20, extra))));
  } else if (kind == "many-dex" && n > 0) {
    writeBytes(out, manyDex(n));
  } else {
    std::fprintf(stderr, "make_stress_apk: unknown kind or missing N: %s\n", kind.c_str());
    return 2;
  }
  return 0;
}
