// SPDX-License-Identifier: MIT
// The termination signal handler in a child process: during a run a signal
// removes exactly the files on the scratch list and ends the process by that
// signal, also when it arrives while the list is being changed or on another
// thread; outside a run the dispositions are as before.
#include "base/termination_signals.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "testing/temp_dir.h"
#include "testing/zip_writer.h"

namespace {

// Runs `body` in a child process and returns its wait status.
template <typename Body>
int inChild(Body body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    body();
    ::_exit(99);  // the body did not end the process by a signal
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

class TerminationSignalTest : public ::testing::TestWithParam<int> {
 protected:
  TempDir folder;
  std::string scratchPath(int i) const { return folder.file(std::to_string(i) + "aaaaa.dex"); }
};

TEST_P(TerminationSignalTest, RemovesTheListedFilesAndEndsByTheSignal) {
  const int signo = GetParam();
  writeBytes(folder.file("mine.dex"), "mine");
  const int status = inChild([&] {
    ScratchList scratch;
    const RemoveScratchOnTermination onSignal(scratch);
    for (int i = 1; i <= 3; ++i) {
      writeBytes(scratchPath(i), "scratch");
      scratch.push_back(scratchPath(i));
    }
    scratch.pop_front();  // 1aaaaa.dex is off the list: the handler leaves it
    ::kill(::getpid(), signo);
  });
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), signo);
  const auto left = folderContents(folder.path());
  EXPECT_EQ(left.size(), 2u);
  EXPECT_EQ(left.count("1aaaaa.dex"), 1u);
  EXPECT_EQ(left.at("mine.dex"), "mine");
}

// A signal that comes, on another thread, while the run's thread creates a
// file and puts it on the list is taken after that, and the file goes too.
TEST_P(TerminationSignalTest, ASignalWhileAFileIsCreatedRemovesItToo) {
  const int signo = GetParam();
  const int status = inChild([&] {
    ScratchList scratch;
    const RemoveScratchOnTermination onSignal(scratch);
    const TerminationSignalsHeld held;
    // The new thread starts with the signals held too: let it take them.
    std::thread([signo] {
      sigset_t set;
      sigemptyset(&set);
      sigaddset(&set, signo);
      pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
      ::kill(::getpid(), signo);
    }).join();
    writeBytes(scratchPath(1), "created while the signal waits");
    scratch.push_back(scratchPath(1));
    writeBytes(folder.file("reached"), "the process got this far");
  });
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), signo);
  const auto left = folderContents(folder.path());
  EXPECT_EQ(left.size(), 1u);
  EXPECT_EQ(left.count("reached"), 1u);
}

// Outside a run the signal's disposition is the one before it; one that was
// ignored when the run began (nohup) stays ignored during the run.
TEST_P(TerminationSignalTest, OutsideARunNothingChanges) {
  const int signo = GetParam();
  const int status = inChild([&] {
    struct sigaction before {};
    sigaction(signo, nullptr, &before);
    {
      ScratchList scratch;
      const RemoveScratchOnTermination onSignal(scratch);
    }
    struct sigaction after {};
    sigaction(signo, nullptr, &after);
    if (after.sa_handler != before.sa_handler) ::_exit(1);
    ::signal(signo, SIG_IGN);
    {
      ScratchList scratch;
      writeBytes(scratchPath(1), "scratch");
      scratch.push_back(scratchPath(1));
      const RemoveScratchOnTermination onSignal(scratch);
      ::kill(::getpid(), signo);
    }
    ::signal(signo, SIG_DFL);
    ::_exit(0);
  });
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(folderContents(folder.path()).size(), 1u);  // the ignored signal removed nothing
}

INSTANTIATE_TEST_SUITE_P(TermIntHup, TerminationSignalTest,
                         ::testing::Values(SIGTERM, SIGINT, SIGHUP));

}  // namespace
