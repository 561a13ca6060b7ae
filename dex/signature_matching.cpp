// CheckProtect, BytesToString and the one-pass signature filter.
#include "dex/signature_matching.h"

#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "app/log_pane.h"
#include "base/utf8.h"

namespace {

std::string_view asText(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Every substring of both tables, with its first four bytes as one word so
// that a candidate position is rejected with one comparison per substring.
struct Needle {
  uint32_t head;
  std::string_view text;
};

constexpr size_t kNeedleCount = std::size(kProtectorSignatures) + std::size(kAdSignatures);

std::array<Needle, kNeedleCount> makeNeedles() {
  std::array<Needle, kNeedleCount> needles{};
  size_t i = 0;
  auto add = [&](std::string_view text) {
    uint32_t head;
    std::memcpy(&head, text.data(), 4);
    needles[i++] = {head, text};
  };
  for (const SignatureRow& row : kProtectorSignatures) add(row.substring);
  for (const SignatureRow& row : kAdSignatures) add(row.substring);
  return needles;
}

const std::array<Needle, kNeedleCount> kNeedles = makeNeedles();

// The bytes a substring can start with, and the shortest substring's length.
struct StartBytes {
  bool table[256] = {};
  size_t shortest = SIZE_MAX;
};

StartBytes makeStartBytes() {
  StartBytes start;
  for (const Needle& needle : kNeedles) {
    start.table[static_cast<uint8_t>(needle.text[0])] = true;
    if (needle.text.size() < start.shortest) start.shortest = needle.text.size();
  }
  return start;
}

const StartBytes kStart = makeStartBytes();

}  // namespace

const SignatureRow* firstMatchingRow(std::span<const SignatureRow> table,
                                     std::span<const uint8_t> bytes) {
  if (!isStrictUtf8(bytes.data(), bytes.data() + bytes.size())) return nullptr;
  const std::string_view text = asText(bytes);
  for (const SignatureRow& row : table) {
    if (text.find(row.substring) != std::string_view::npos) return &row;
  }
  return nullptr;
}

void CheckProtect(std::span<const uint8_t> bytes) {
  try {
    const SignatureRow* row = firstMatchingRow(kProtectorSignatures, bytes);
    if (row == nullptr) return;
    AppendLog(std::string(row->message) + "\n" + kUnpackReminder + "\n");
  } catch (...) {
    // A matcher never fails the run: the string just yields no line.
  }
}

void BytesToString(std::span<const uint8_t> bytes) {
  try {
    const SignatureRow* row = firstMatchingRow(kAdSignatures, bytes);
    if (row == nullptr) return;
    AppendLog(std::string(row->message) + "\n");
  } catch (...) {
    // A matcher never fails the run: the string just yields no line.
  }
}

bool mayHoldSignature(std::span<const uint8_t> bytes) {
  const size_t size = bytes.size();
  if (size < kStart.shortest) return false;
  const uint8_t* const begin = bytes.data();
  const uint8_t* const lastStart = begin + (size - kStart.shortest);
  for (const uint8_t* p = begin; p <= lastStart; ++p) {
    if (!kStart.table[*p]) continue;
    uint32_t head;
    std::memcpy(&head, p, 4);
    const size_t left = static_cast<size_t>(begin + size - p);
    for (const Needle& needle : kNeedles) {
      if (needle.head == head && needle.text.size() <= left &&
          std::memcmp(p + 4, needle.text.data() + 4, needle.text.size() - 4) == 0) {
        return true;
      }
    }
  }
  return false;
}
