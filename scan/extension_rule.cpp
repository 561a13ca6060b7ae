// SPDX-License-Identifier: MIT
// Extensions and roots of file and entry names.
#include "scan/extension_rule.h"

std::string_view extensionOf(std::string_view name) {
  const size_t slash = name.find_last_of("/\\");
  const size_t start = slash == std::string_view::npos ? 0 : slash + 1;
  const std::string_view component = name.substr(start);
  const size_t dot = component.rfind('.');
  if (dot == std::string_view::npos) return {};
  // Only dots, or nothing, before the last dot means no extension: "..apk" leaves "." and yields
  // empty, while "a..apk" leaves "a." and yields ".apk".
  if (component.substr(0, dot).find_first_not_of('.') == std::string_view::npos) return {};
  return component.substr(dot);
}

std::string_view rootOf(std::string_view name) {
  // The extension is always a suffix of name, so this subtraction can't wrap.
  return name.substr(0, name.size() - extensionOf(name).size());
}
