// SPDX-License-Identifier: MIT
// The fatal signal handlers in child processes: while a scratch list lives,
// every signal whose default action ends the program removes exactly the
// files on the list and then ends the process by that signal, also when it
// arrives while the list changes or on another thread, and a crash goes on
// to the crash; outside that the dispositions are as before; SIGPIPE from
// the process's own write is ignored, from another process it ends it.
#include "base/scratch_cleanup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cfenv>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "base/folder.h"
#include "base/mapped_file.h"
#include "base/scratch_cleanup_posix.h"
#include "base/scratch_list.h"
#include "testing/temp_dir.h"
#include "testing/unique_fd.h"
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

std::string describe(int status) {
  if (WIFSIGNALED(status)) return std::string("killed by ") + strsignal(WTERMSIG(status));
  return "exit status " + std::to_string(WEXITSTATUS(status));
}

class FatalSignalTest : public ::testing::Test {
 protected:
  TempDir folder;
  const Folder held{folder.path(), "open folder"};

  // A scratch list with 1aaaaa.dex taken off again (the handler leaves it
  // alone), 2aaaaa.dex and 3aaaaa.dex on it, beside the user's mine.dex.
  void fillList(ScratchList& scratch) {
    for (int i = 1; i <= 3; ++i) {
      if (!scratch.createNew(std::to_string(i) + "aaaaa.dex").valid()) ::_exit(98);
    }
    scratch.dropFirst();
  }
  // What an earlier case left.
  void clearScratch() {
    for (int i = 1; i <= 3; ++i) ::unlink(folder.file(std::to_string(i) + "aaaaa.dex").c_str());
  }
  void expectListedFilesGone() {
    const auto left = folderContents(folder.path());
    EXPECT_EQ(left.size(), 2u);
    EXPECT_EQ(left.count("1aaaaa.dex"), 1u);
    EXPECT_EQ(left.at("mine.dex"), "mine");
  }
  void SetUp() override { writeBytes(folder.file("mine.dex"), "mine"); }
};

// Sent by another process, each of these ends the process by the signal once
// the listed files are gone.
TEST_F(FatalSignalTest, EverySignalThatEndsTheProgramRemovesTheListedFilesFirst) {
  const int signals[] = {SIGTERM, SIGINT,  SIGHUP,    SIGQUIT,  SIGUSR1,      SIGUSR2,
                         SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF,  SIGIO,        SIGSTKFLT,
                         SIGPWR,  SIGPIPE, SIGABRT,   SIGSEGV,  SIGBUS,       SIGILL,
                         SIGFPE,  SIGTRAP, SIGSYS,    SIGRTMIN, SIGRTMIN + 7, SIGRTMAX};
  for (int signo : signals) {
    clearScratch();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(ready[0]);
      takeSigpipeFromOwnWrites();
      ScratchList scratch(held);
      fillList(scratch);
      ::write(ready[1], "r", 1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char byte;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ::kill(pid, signo);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signo)
        << strsignal(signo) << ": " << describe(status);
    expectListedFilesGone();
  }
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Real crashes during a run: the files go, then the crash goes on (in the
// sanitizer build the sanitizer reports those it handles and ends the
// process its own way).
TEST_F(FatalSignalTest, ACrashRemovesTheListedFilesAndGoesOnToTheCrash) {
  struct Crash {
    const char* what;
    int signo;
    bool sanitizerReports;
    void (*crash)(const std::string& dir);
  } crashes[] = {
      {"a write to a read-only page", SIGSEGV, true,
       [](const std::string&) {
         auto* page = static_cast<volatile char*>(
             ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
         if (page == MAP_FAILED) ::_exit(4);
         page[0] = 1;
       }},
      {"abort", SIGABRT, false, [](const std::string&) { std::abort(); }},
      {"illegal instruction", SIGILL, false, [](const std::string&) { __builtin_trap(); }},
      {"a division by zero that traps", SIGFPE, true,
       [](const std::string&) {
         feenableexcept(FE_DIVBYZERO);
         volatile double zero = 0, numerator = 1;
         volatile double result = numerator / zero;
         (void)result;
       }},
      {"a mapping outside the guarded ones that its file no longer backs", SIGBUS, true,
       [](const std::string& dir) {
         const std::string path = dir + "/cut";
         const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
         if (fd < 0 || ::ftruncate(fd, 4096) != 0) ::_exit(4);
         auto* page =
             static_cast<volatile char*>(::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0));
         if (page == MAP_FAILED || ::ftruncate(fd, 0) != 0) ::_exit(4);
         ::unlink(path.c_str());
         (void)page[0];
       }},
  };
  for (const Crash& c : crashes) {
    clearScratch();
    const TempDir other;
    const int status = inChild([&] {
      ScratchList scratch(held);
      fillList(scratch);
      c.crash(other.path());
    });
    if (kSanitized && c.sanitizerReports) {
      // The report ends with exit status 1, or with abort() (abort_on_error).
      EXPECT_TRUE((WIFEXITED(status) && WEXITSTATUS(status) == 1) ||
                  (WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT))
          << c.what << ": " << describe(status);
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signo)
          << c.what << ": " << describe(status);
    }
    expectListedFilesGone();
  }
}

// A signal that comes, on another thread, while the list's thread creates a
// file and puts it on the list is taken after that, and the file goes too;
// so is a crash signal that another process sends (kill -SEGV), which is no
// crash of this one.
TEST_F(FatalSignalTest, ASignalWhileAFileIsCreatedRemovesItToo) {
  for (int signo : {SIGTERM, SIGUSR2, SIGRTMIN, SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS}) {
    const int status = inChild([&] {
      ScratchList scratch(held);
      const ScratchCleanupHeld cleanupHeld;
      // The new thread starts with the signals held too: let it take them.
      std::thread([signo] {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, signo);
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        ::kill(::getpid(), signo);
      }).join();
      scratch.createNew("1aaaaa.dex");
      writeBytes(folder.file("reached"), "the process got this far");
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << strsignal(signo) << ": " << describe(status);
    EXPECT_EQ(WTERMSIG(status), signo);
    const auto left = folderContents(folder.path());
    EXPECT_EQ(left.size(), 2u) << strsignal(signo);
    EXPECT_EQ(left.count("reached"), 1u);
    EXPECT_EQ(left.count("mine.dex"), 1u);
    ::unlink(folder.file("reached").c_str());
  }
}

// Outside a list's life the signal's disposition is the one before it; one
// that was ignored when the list came (nohup) stays ignored meanwhile.
TEST_F(FatalSignalTest, OutsideARunNothingChanges) {
  for (int signo : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGSEGV, SIGRTMAX}) {
    const int status = inChild([&] {
      struct sigaction before{};
      sigaction(signo, nullptr, &before);
      {
        const ScratchList scratch(held);
      }
      struct sigaction after{};
      sigaction(signo, nullptr, &after);
      if (after.sa_handler != before.sa_handler) ::_exit(1);
      ::signal(signo, SIG_IGN);
      {
        ScratchList scratch(held);
        scratch.createNew("1aaaaa.dex");
        ::kill(::getpid(), signo);
        scratch.dropFirst();
      }
      ::signal(signo, SIG_DFL);
      ::_exit(0);
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << signo << ": " << describe(status);
    EXPECT_TRUE(std::filesystem::exists(folder.file("1aaaaa.dex"))) << signo;  // nothing removed
    ::unlink(folder.file("1aaaaa.dex").c_str());
  }
}

// Once a mapping has been guarded, the SIGBUS guard stays for the process:
// a SIGBUS that another process sends, with no list or within one, ends the
// program by its default action at once, as it would without the guard.
TEST_F(FatalSignalTest, ABusErrorSentFromOutsideEndsTheProgramAtOnce) {
  const TempDir other;
  writeBytes(other.file("mapped"), "some bytes");
  for (const bool run : {false, true}) {
    clearScratch();
    const int status = inChild([&] {
      {
        const MappedFile mapped(other.file("mapped"), "read");
        (void)mapped.data()[0];
      }
      std::optional<ScratchList> scratch;
      if (run) fillList(scratch.emplace(held));
      ::kill(::getpid(), SIGBUS);
      ::_exit(0);  // the signal was swallowed
    });
    if (kSanitized && !run) {
      // What was there before the guard is the sanitizer's handler: it
      // reports the signal and ends the process its own way.
      EXPECT_TRUE((WIFEXITED(status) && WEXITSTATUS(status) == 1) ||
                  (WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT))
          << "outside a run: " << describe(status);
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGBUS)
          << (run ? "during a run: " : "outside a run: ") << describe(status);
    }
    if (run) expectListedFilesGone();
  }
}

// What the kernel sends for a write to a pipe that nobody reads: SIGPIPE as
// kill() from this very process would send it, on the writing thread.
TEST(Sigpipe, TheKernelSendsItAsFromThisProcess) {
  const int status = inChild([] {
    static volatile sig_atomic_t code = 0, fromSelf = 0;
    struct sigaction probe{};
    probe.sa_sigaction = [](int, siginfo_t* info, void*) {
      code = info->si_code;
      fromSelf = info->si_pid == ::getpid();
    };
    probe.sa_flags = SA_SIGINFO;
    sigaction(SIGPIPE, &probe, nullptr);
    int fds[2];
    if (::pipe(fds) != 0) ::_exit(4);
    ::close(fds[0]);
    if (::write(fds[1], "x", 1) != -1 || errno != EPIPE) ::_exit(5);
    ::_exit(code == SI_USER && fromSelf ? 0 : 6);
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << describe(status);
}

// The program's own write to such a pipe fails and the program goes on, with
// a scratch list or without.
TEST(Sigpipe, AnOwnWriteToAPipeNobodyReadsFailsAndTheProgramGoesOn) {
  const TempDir folder;
  const int status = inChild([&] {
    takeSigpipeFromOwnWrites();
    int fds[2];
    if (::pipe(fds) != 0) ::_exit(4);
    ::close(fds[0]);
    if (::write(fds[1], "x", 1) != -1 || errno != EPIPE) ::_exit(5);
    const Folder dir(folder.path(), "open folder");
    ScratchList scratch(dir);
    scratch.createNew("1aaaaa.dex");
    if (::write(fds[1], "x", 1) != -1 || errno != EPIPE) ::_exit(6);
    if (!std::filesystem::exists(folder.file("1aaaaa.dex"))) ::_exit(7);
    ::_exit(0);
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << describe(status);
}

}  // namespace
