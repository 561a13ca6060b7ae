// SPDX-License-Identifier: MIT
// The program's fixed lines as the tests expect to read them in the pane,
// written out byte for byte here rather than taken from the program's own
// tables, so that a message changed by mistake fails the tests.
#pragma once

#include <string>

// The two header lines of every archive's dex scan.
inline const std::string kDexHeaderLines =
    "接下来开始检测dex文件\n(若无输出则表示可能不存在引流配置)\n";
// The verdict of an archive without any asset marker.
inline const std::string kNoAssetMarkerLine = "Assets文件下未发现引流配置\n";
// The reminder after every protector finding.
inline const std::string kUnpackReminderLine = "请先脱壳再使用本工具\n";
// The finding of "Lcom/stub/StubApp;" with its reminder.
inline const std::string k360Lines = "加固状态:360加固\n请先脱壳再使用本工具\n";
// The finding of "Lcom/qyapp;" and of "Lcom/ysh/dialog;".
inline const std::string kLocalPopupLine = "dex文件中发现本地弹窗配置\n";
// What a clean archive gets after its banner: the verdict and the header.
inline const std::string kCleanArchiveLines = kNoAssetMarkerLine + kDexHeaderLines;
