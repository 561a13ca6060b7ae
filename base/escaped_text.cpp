// SPDX-License-Identifier: MIT
// Escaping the control characters of a name or message, read as UTF-8.
#include "base/escaped_text.h"

#include <cstdint>
#include <cstdio>

#include "base/utf8.h"

namespace {

// Expects the length utf8SequenceLength gave for a valid sequence, since nothing is checked here.
// The shift leaves just the lead byte's payload bits: for E2 80 AE, n is 3, the mask 0x0F, and the
// result 0x202E.
char32_t decode(const uint8_t* p, size_t n) {
  if (n == 1) return p[0];
  char32_t cp = p[0] & (0x7F >> n);
  for (size_t i = 1; i < n; ++i) cp = (cp << 6) | (p[i] & 0x3F);
  return cp;
}

bool needsEscape(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029 ||
         (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

void appendEscape(std::string& out, char32_t cp) {
  // Holds the longest escape, six characters and the terminator, because needsEscape accepts
  // nothing above U+2069.
  char text[8];
  switch (cp) {
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
  }
  if (cp < 0x80) {
    std::snprintf(text, sizeof text, "\\x%02X", static_cast<unsigned>(cp));
  } else {
    std::snprintf(text, sizeof text, "\\u%04X", static_cast<unsigned>(cp));
  }
  out += text;
}

}  // namespace

std::string escapeControls(std::string_view bytes) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto* end = p + bytes.size();
  std::string out;
  out.reserve(bytes.size());
  while (p < end) {
    const size_t n = utf8SequenceLength(p, end);
    // Stepping a single byte lets decoding resume at the very next one, so a control character
    // right after a stray byte is still escaped.
    if (n == 0) {  // not UTF-8: kept, for whoever reads it to decode
      out += static_cast<char>(*p++);
      continue;
    }
    const char32_t cp = decode(p, n);
    if (needsEscape(cp)) {
      appendEscape(out, cp);
    } else {
      out.append(reinterpret_cast<const char*>(p), n);
    }
    p += n;
  }
  return out;
}
