// SPDX-License-Identifier: MIT
// Whole runs whose folder becomes immutable (chattr +i) in the middle, after
// the scratch files of an archive were written: what can't be removed is
// named, with its reason, on the standard-error line and in the stopped-run
// box's cause; whether the run stopped for another failure or only its
// clean-up failed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "scan/detection_run.h"
#include "testing/dex_writer.h"
#include "testing/recorded_log.h"
#include "testing/temp_dir.h"
#include "testing/unique_fd.h"
#include "testing/zip_writer.h"

namespace {

// Runs the detection with standard error going to a file; returns what the
// run wrote there.
std::string runWithStandardError(const std::string& folder, const TempDir& aside) {
  const std::string path = aside.file("stderr");
  const UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  const UniqueFd saved(::dup(STDERR_FILENO));
  ::dup2(file.get(), STDERR_FILENO);
  runDetection(folder);
  ::dup2(saved.get(), STDERR_FILENO);
  return readBytes(path);
}

TEST(UnremovedScratch, WhatCantBeRemovedIsNamedOnStandardErrorAndInTheBox) {
  const std::string dex = buildDex(sortedStrings({"La;"})).bytes;
  struct Case {
    const char* what;
    std::string dexBytes;
    std::string failureStart;  // after the folder's path and "/"
  } cases[] = {
      {"only the clean-up failed", dex, "delete scratch dex file: "},
      {"the dex ends too early", dex.substr(0, 0x70), "read dex file: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TempDir scanDir;
    const TempDir aside;
    writeBytes(scanDir.file("app.apk"), buildZip({{"classes.dex", c.dexBytes}}));
    ImmutableFolder locked(scanDir.path());
    std::string why = "not reached";
    clearRecordings();
    // The verdict line comes after the scratch files are written.
    onEachAppend([&](std::string_view text) {
      if (text.rfind("Assets", 0) == 0) why = locked.lock();
    });
    const std::string err = runWithStandardError(scanDir.path(), aside);
    if (!why.empty()) GTEST_SKIP() << "can't make a folder immutable here: " << why;
    // The one file left is the scratch file.
    const auto left = folderContents(scanDir.path());
    ASSERT_EQ(left.size(), 2u) << err;
    std::string scratchName;
    for (const auto& [name, bytes] : left) {
      if (name != "app.zip") scratchName = name;
    }
    ASSERT_EQ(scratchName.size(), 10u) << scratchName;
    const std::string scratchPath = scanDir.file(scratchName);
    const std::string reason = std::strerror(EPERM);
    ASSERT_EQ(recordedStops().size(), 1u) << err;
    const StopCause& cause = recordedStops()[0].cause;
    EXPECT_EQ(cause.message.rfind(c.failureStart, 0), 0u) << cause.message;
    ASSERT_EQ(cause.unremoved.size(), 1u);
    EXPECT_EQ(cause.unremoved[0].path, scratchPath);
    EXPECT_EQ(cause.unremoved[0].kind, FailureKind::NoPermission);
    EXPECT_EQ(cause.unremoved[0].reason, reason);
    EXPECT_EQ(err, "velquist: detection ended: " + cause.message +
                       "; scratch files left, to be removed by hand: " + scratchPath + " (" +
                       reason + ")\n");
  }
}

}  // namespace
