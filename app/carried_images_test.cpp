// SPDX-License-Identifier: MIT
// Writing a carried image when a signal that ends the program comes in the
// middle of it (while the temporary file is written, or flushed to disk):
// the temporary file goes, the old image stays as it was, and the program
// ends by the signal.
#include "app/carried_images.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "testing/temp_dir.h"
#include "testing/trapped_call.h"
#include "testing/zip_writer.h"

namespace {

TEST(CarriedImages, ASignalWhileAnImageIsWrittenLeavesNoTemporaryFile) {
  const std::pair<const char*, long> moments[] = {{"write", __NR_write}, {"fsync", __NR_fsync}};
  for (const auto& [what, call] : moments) {
    for (int signo : {SIGTERM, SIGHUP, SIGQUIT}) {
      const TempDir work;
      writeBytes(work.file("tb.ico"), "old icon");
      CallTrap trap;
      trap.trapped = {call};
      trap.minFirstArgument = 3;  // the image's descriptor, not standard output or error
      trap.signal = signo;
      const int status = inTrappedChild(trap, [&] {
        if (::chdir(work.path().c_str()) != 0) ::_exit(4);
        writeCarriedImage("tb.ico");
      });
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signo)
          << what << ", signal " << signo << ": status " << status;
      EXPECT_EQ(folderContents(work.path()),
                (std::map<std::string, std::string>{{"tb.ico", "old icon"}}))
          << what << ", signal " << signo;
    }
  }
}

// Without a signal the same child writes the image: the trap itself changes
// nothing.
TEST(CarriedImages, TheTrappedWriteGoesOnWithoutASignal) {
  const TempDir work;
  writeBytes(work.file("tb.ico"), "old icon");
  CallTrap trap;
  trap.trapped = {__NR_write};
  trap.minFirstArgument = 3;
  const int status = inTrappedChild(trap, [&] {
    if (::chdir(work.path().c_str()) != 0) ::_exit(4);
    writeCarriedImage("tb.ico");
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const auto left = folderContents(work.path());
  ASSERT_EQ(left.size(), 1u);
  EXPECT_TRUE(left.at("tb.ico") == carriedImage("tb.ico").toStdString());
}

}  // namespace
