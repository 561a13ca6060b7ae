// SPDX-License-Identifier: MIT
// Centring an archive's root in its banner line.
#include "scan/banner_line.h"

#include "base/native_name.h"

std::string bannerLine(std::string_view root) {
  constexpr size_t kWidth = 75;
  size_t length = 0;
  const std::string text = nameAsText(root, &length);
  const size_t margin = length < kWidth ? kWidth - length : 0;
  std::string line((margin + 1) / 2, '=');
  line += text;
  line.append(margin / 2, '=');
  line += '\n';
  return line;
}
