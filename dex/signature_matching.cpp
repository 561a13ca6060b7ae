// SPDX-License-Identifier: MIT
// The matchers: strict UTF-8 first, then the byte search of each table (in
// valid UTF-8 a byte occurrence of a substring that starts with an ASCII
// byte is an occurrence of its code points), then the one append, whose
// failures stay inside.
#include "dex/signature_matching.h"

#include <string>

#include "base/append_log.h"
#include "base/utf8.h"
#include "dex/signature_search.h"

const SignatureRow* firstMatchingRow(std::span<const SignatureRow> table,
                                     std::span<const uint8_t> bytes) {
  if (!isStrictUtf8(bytes.data(), bytes.data() + bytes.size())) return nullptr;
  return firstRowWithin(table, bytes);
}

// Finding the row throws nothing; the append catches what AppendLog throws.
void CheckProtect(std::span<const uint8_t> bytes) {
  appendProtectorFinding(firstMatchingRow(kProtectorSignatures, bytes));
}

void BytesToString(std::span<const uint8_t> bytes) {
  appendAdFinding(firstMatchingRow(kAdSignatures, bytes));
}

void appendProtectorFinding(const SignatureRow* row) {
  if (row == nullptr) return;
  try {
    AppendLog(std::string(row->message) + "\n" + kUnpackReminder + "\n");
  } catch (...) {
    // A matcher never fails the run: the string just yields no line.
  }
}

void appendAdFinding(const SignatureRow* row) {
  if (row == nullptr) return;
  try {
    AppendLog(std::string(row->message) + "\n");
  } catch (...) {
    // As above.
  }
}
