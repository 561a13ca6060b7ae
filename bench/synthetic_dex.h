// SPDX-License-Identifier: MIT
// Realistic dex content for the benchmark corpora: strings of the shapes a
// dex string table holds, and dex files made of such strings followed by
// code-like bytes.
#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <vector>

// One string as real string tables hold them: type descriptors of the
// platform, of libraries and of the app, member names, shorty and prototype
// strings, and string constants. Never one of the signatures.
std::string randomDexString(std::mt19937& random);

// Bytes as compressible as real dex code: opcodes and small operands.
std::string codeLikeBytes(std::mt19937& random, size_t count);

// A dex file of `strings` random strings plus `extraStrings`, sorted,
// followed by `codeBytes` code-like bytes.
std::string syntheticDex(std::mt19937& random, int strings, size_t codeBytes,
                         const std::vector<std::string>& extraStrings);
