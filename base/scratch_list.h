// SPDX-License-Identifier: MIT
// The scratch list of a detection run: the paths of the scratch dex files
// written for the archive under inspection, in the order they were created.
#pragma once

#include <string>
#include <vector>

using ScratchList = std::vector<std::string>;
