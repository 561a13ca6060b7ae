// SPDX-License-Identifier: MIT
// Inspection of one archive of the scan folder: its asset verdict from the
// entry names, its dex entries written out as scratch dex files, the verdict
// line, then the dex scan.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "base/scratch_list.h"
#include "scan/scan_folder.h"
#include "scan/zip_reader.h"

// Opens the archive `newname` of the folder `wjpath`, decides its verdict,
// writes its dex entries (extractDex), appends the verdict line and scans the
// scratch dex files (CheckDex). The archive is closed on every path.
void CheckAssets(const std::string& newname, const ScanFolder& wjpath, ScratchList& scratch);

// The verdict message: the first asset marker whose entry name is one of
// `entries`' names, else the message that nothing was found.
const char* assetVerdict(const std::vector<ZipEntry>& entries);

// True for the name of a dex entry: its last path component has exactly the
// extension ".dex" (a folder entry, ending in '/', never has one).
bool isDexEntryName(const std::string& name);

// Writes every dex entry of `archive`, record by record, as a new scratch dex
// file of the folder of `scratch` (whose path is `wjpath`), each created and
// put on `scratch` in one step before its bytes are written. A scratch name already taken is never
// touched: another is drawn, up to 100 draws, before the creation fails. A
// name that stands in several records gives each of them the bytes of its
// last record.
void extractDex(const ZipArchive& archive, const std::string& wjpath, ScratchList& scratch);

// A fresh scratch dex file path in `wjpath`: six characters drawn uniformly
// from "123456789abcdef", then ".dex".
std::string reNameDex(const std::string& wjpath);

// The pseudo-random source of the scratch names, seeded once from the
// system's random device.
std::mt19937& scratchNameSource();
