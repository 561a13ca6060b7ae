// SPDX-License-Identifier: MIT
// Realistic strings and dex files for the benchmark corpora.
#include "bench/synthetic_dex.h"

#include "testing/dex_writer.h"

// Draws random strings in the shapes a dex file holds and turns them into file contents for
// benchmarks. syntheticDex collects strings from randomDexString, adds the caller's, has them
// sorted and built into a dex, then appends filler from codeLikeBytes. They share the caller's
// generator by reference, so the number and order of draws fix the output: one draw more or less
// changes what follows for the same seed.
std::string randomDexString(std::mt19937& random) {
  static const char* const kPackages[] = {"Landroid/app/",
                                          "Landroid/view/",
                                          "Landroid/widget/",
                                          "Landroidx/appcompat/widget/",
                                          "Landroidx/core/view/",
                                          "Landroidx/recyclerview/widget/",
                                          "Ljava/lang/",
                                          "Ljava/util/",
                                          "Ljava/util/concurrent/",
                                          "Lkotlin/",
                                          "Lkotlin/jvm/internal/",
                                          "Lkotlinx/coroutines/",
                                          "Lcom/google/android/material/",
                                          "Lcom/google/gson/",
                                          "Lokhttp3/",
                                          "Lorg/json/",
                                          "Lcom/example/shop/",
                                          "Lcom/example/shop/ui/",
                                          "Lcom/example/shop/data/"};
  static const char* const kWords[] = {"View",    "Manager", "Helper",   "Adapter",
                                       "Builder", "Factory", "Listener", "Callback",
                                       "Impl",    "Util",    "State",    "Event"};
  static const char* const kMembers[] = {"get",    "set",    "on", "is",
                                         "create", "update", "m",  "access$"};
  // Drawn before the shape is chosen, so the shorty case spends this draw without using it. The
  // divisors here and below are the array lengths written by hand: a new entry is never picked
  // until its divisor grows, and removing one lets the index run past the end.
  const char* word = kWords[random() % 12];
  // Appended piece by piece: GCC 12 warns falsely about chains of + here.
  std::string s;
  // Out of ten: four class descriptors, two member names, and one each of array descriptor,
  // shorty, prototype and message.
  switch (random() % 10) {
    case 0:
    case 1:
    case 2:
    case 3:
      s += kPackages[random() % 19];
      s += word;
      s += std::to_string(random() % 5000);
      // One descriptor in four gets a nested-class suffix, as in Ljava/util/Helper42$3;
      if (random() % 4 == 0) {
        s += '$';
        s += std::to_string(random() % 9);
      }
      s += ';';
      return s;
    case 4:
      s += '[';
      s += kPackages[random() % 19];
      s += word;
      s += ';';
      return s;
    case 5:
    case 6:
      s += kMembers[random() % 8];
      s += word;
      s += std::to_string(random() % 300);
      return s;
    case 7: {
      static const char* const kShorty[] = {"V", "VL", "LL", "VLL", "ZL", "IL", "LLI", "VIL", "JL"};
      return kShorty[random() % 9];
    }
    case 8:
      s += '(';
      s += kPackages[random() % 19];
      s += word;
      s += ";I)V";
      return s;
    default:
      s += "The ";
      s += word;
      s += " could not be loaded: ";
      s += std::to_string(random());
      return s;
  }
}

std::string codeLikeBytes(std::mt19937& random, size_t count) {
  std::string bytes(count, '\0');
  // Two draws a byte: the first picks the range, the second the value. Three bytes in four stay
  // below 24, so about one byte in 31 is zero (3/4 * 1/24 + 1/4 * 1/256).
  for (char& b : bytes) b = static_cast<char>(random() % 4 == 0 ? random() % 256 : random() % 24);
  return bytes;
}

std::string syntheticDex(std::mt19937& random, int strings, size_t codeBytes,
                         const std::vector<std::string>& extraStrings) {
  std::vector<std::string> all;
  for (int i = 0; i < strings; ++i) all.push_back(randomDexString(random));
  all.insert(all.end(), extraStrings.begin(), extraStrings.end());
  // The strings are already drawn, so codeLikeBytes is the one operand that uses the generator and
  // the evaluation order of + can't change the result.
  return buildDex(sortedStrings(all)).bytes + codeLikeBytes(random, codeBytes);
}
