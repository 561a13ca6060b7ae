// SPDX-License-Identifier: MIT
// The built program's start-up where it can't go on: no display to open, or
// an image that can't be written. It prints one line, exits with status 1
// and leaves the working directory as it was.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>

#include "app/carried_images.h"
#include "testing/temp_dir.h"
#include "testing/zip_writer.h"

namespace {

struct Outcome {
  int status;  // the exit status, or 128 + the signal that ended it
  std::string err;
};

// Runs the program in `dir` with `environment` (assignments for env(1), of
// options such as -u NAME first) after the shell command `before`, under the
// C.UTF-8 locale whatever the caller's: under a locale that is not UTF-8
// (none set, as in a bare chroot) Qt adds its warning about it to the
// standard error that the tests count.
Outcome runProgram(const std::string& dir, const std::string& environment,
                   const std::string& before = "true") {
  const TempDir runtime;  // Qt asks for a runtime folder of the user's own
  ::chmod(runtime.path().c_str(), 0700);
  const std::string errFile = runtime.file("stderr");
  const std::string command = "cd '" + dir + "' && " + before + " && exec env " + environment +
                              " LC_ALL=C.UTF-8 XDG_RUNTIME_DIR='" + runtime.path() +
                              "' timeout -s KILL 40 '" + VELQUIST_BINARY + "' 2>'" + errFile +
                              "' >/dev/null";
  const int rc = std::system(("bash -c \"" + command + "\"").c_str());
  return {WEXITSTATUS(rc), readBytes(errFile)};
}

int lineCount(const std::string& s) {
  return static_cast<int>(std::count(s.begin(), s.end(), '\n'));
}

void expectNoDisplay(const TempDir& work, const Outcome& outcome, const std::string& environment) {
  EXPECT_EQ(outcome.status, 1) << environment << "\n" << outcome.err;
  EXPECT_EQ(lineCount(outcome.err), 1) << environment << "\n" << outcome.err;
  EXPECT_EQ(outcome.err.rfind("velquist: cannot start: no display could be opened", 0), 0u)
      << environment << "\n"
      << outcome.err;
  const auto left = folderContents(work.path());
  EXPECT_EQ(left.size(), 1u) << environment;
  EXPECT_EQ(left.at("tb.ico"), "old icon") << environment;
}

// A display number that no X server on this machine serves.
int freeDisplayNumber() {
  for (int number = 600; number < 700; ++number) {
    if (::access(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), F_OK) != 0) return number;
  }
  ADD_FAILURE() << "no free display number";
  return 699;
}

TEST(StartupTest, NoDisplayIsOneLineAndExitStatusOne) {
  const std::string cases[] = {
      "-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM",  // nothing to connect to
      "-u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:" +
          std::to_string(freeDisplayNumber()),  // a display nobody serves
  };
  for (const std::string& environment : cases) {
    const TempDir work;
    writeBytes(work.file("tb.ico"), "old icon");
    expectNoDisplay(work, runProgram(work.path(), environment), environment);
  }
}

// A display whose socket takes the connection and never answers.
TEST(StartupTest, ADisplayThatNeverAnswersIsOneLineAndExitStatusOne) {
  const int number = freeDisplayNumber();
  const std::string socketPath = "/tmp/.X11-unix/X" + std::to_string(number);
  ::mkdir("/tmp/.X11-unix", 01777);
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0)
      << std::strerror(errno);
  struct Remove {
    std::string path;
    int fd;
    ~Remove() {
      ::close(fd);
      ::unlink(path.c_str());
    }
  } remove{socketPath, listener};
  ASSERT_EQ(::listen(listener, 4), 0);
  const TempDir work;
  writeBytes(work.file("tb.ico"), "old icon");
  const std::string environment =
      "-u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:" + std::to_string(number);
  const auto start = std::chrono::steady_clock::now();
  const Outcome outcome = runProgram(work.path(), environment);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  expectNoDisplay(work, outcome, environment);
  EXPECT_LT(took.count(), 25.0);
}

// A write that fails part way leaves the old file whole and no temporary
// file; an image written before it has its new bytes.
void expectFailedImageWrite(const std::string& dir, const Outcome& outcome, const char* failing,
                            const std::string& reason) {
  const std::map<std::string, std::string> before = {{"tb.ico", "old icon"},
                                                     {"beijing.png", "old banner"}};
  EXPECT_EQ(outcome.status, 1) << outcome.err;
  EXPECT_EQ(lineCount(outcome.err), 1) << outcome.err;
  const std::string expected =
      std::string("velquist: cannot start: write image: ") + failing + ": " + reason;
  EXPECT_EQ(outcome.err.rfind(expected, 0), 0u) << outcome.err;
  auto left = folderContents(dir);
  left.erase("filler");
  ASSERT_EQ(left.size(), 2u) << "left behind: " << left.rbegin()->first;
  EXPECT_TRUE(left.at(failing) == before.at(failing)) << failing << " changed";
  if (std::string(failing) == "beijing.png") {
    EXPECT_TRUE(left.at("tb.ico") == carriedImage("tb.ico").toStdString()) << "tb.ico not written";
  }
}

// An image that can't be written whole: the file-size limit stops the icon
// (4,286 bytes, at 2 KiB) or, at 10 KiB, the banner after the icon; or the
// file system is full before the icon.
TEST(StartupTest, AnImageThatCantBeWrittenLeavesTheOldOne) {
  struct Case {
    const char* what;
    const char* before;  // shell command run first
    bool fullFileSystem;
    const char* failing;
    const char* reason;
  } cases[] = {
      {"file-size limit 2 KiB", "ulimit -f 2", false, "tb.ico", "File too large"},
      {"file-size limit 10 KiB", "ulimit -f 10", false, "beijing.png", "File too large"},
      {"full file system", "true", true, "tb.ico", "No space left on device"},
  };
  for (const Case& c : cases) {
    const TempDir work;
    // A small file system of its own, where the system lets us mount one.
    std::optional<SmallTmpfs> tmpfs;
    if (c.fullFileSystem && !tmpfs.emplace(work.path(), "64k").mountedFor(c.what)) continue;
    writeBytes(work.file("tb.ico"), "old icon");
    writeBytes(work.file("beijing.png"), "old banner");
    if (c.fullFileSystem) {
      // Fill the file system, leaving less than the icon needs.
      std::system(("dd if=/dev/zero of='" + work.file("filler") + "' bs=1k 2>/dev/null").c_str());
    }
    const Outcome outcome = runProgram(work.path(), "QT_QPA_PLATFORM=offscreen", c.before);
    SCOPED_TRACE(c.what);
    expectFailedImageWrite(work.path(), outcome, c.failing, c.reason);
  }
}

}  // namespace
