// SPDX-License-Identifier: MIT
// What every platform shares of folders: joining a folder's path and a name.
#include "base/folder.h"

std::string joinPath(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}
