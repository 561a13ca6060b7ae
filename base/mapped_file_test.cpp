// SPDX-License-Identifier: MIT
// A mapped file that another program cuts short while it is read: the
// vanished pages read as zeros, the program goes on, and requireIntact()
// fails; mappings that stay whole are not affected. An entry that is no
// regular file is refused unopened.
#include "base/mapped_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <set>
#include <string>

#include "base/failure.h"
#include "scan/detection_run.h"
#include "testing/recorded_log.h"
#include "testing/temp_dir.h"
#include "testing/unique_fd.h"
#include "testing/zip_writer.h"

namespace {

constexpr size_t kSize = 1 << 20;

TEST(MappedFileTest, APageThatVanishesReadsAsZerosAndFailsTheNextCheck) {
  TempDir dir;
  writeBytes(dir.file("cut"), std::string(kSize, 'x'));
  writeBytes(dir.file("whole"), std::string(kSize, 'y'));
  const MappedFile cut(dir.file("cut"), "read dex file");
  const MappedFile whole(dir.file("whole"), "read dex file");
  EXPECT_EQ(cut.data()[kSize - 1], 'x');
  cut.requireIntact();

  ASSERT_EQ(::truncate(dir.file("cut").c_str(), 4096), 0);
  EXPECT_EQ(cut.data()[100], 'x');  // still backed by the file
  EXPECT_EQ(cut.data()[kSize / 2], 0);
  EXPECT_EQ(cut.data()[kSize - 1], 0);
  try {
    cut.requireIntact();
    FAIL() << "no failure";
  } catch (const Failure& f) {
    EXPECT_EQ(std::string(f.what()), "read dex file: " + dir.file("cut") +
                                         ": the file changed or went away while it was read");
  }
  EXPECT_EQ(whole.data()[kSize - 1], 'y');
  whole.requireIntact();
}

TEST(MappedFileTest, AFileOpenedAgainAfterACutIsWholeAgain) {
  TempDir dir;
  writeBytes(dir.file("f"), std::string(kSize, 'x'));
  {
    const MappedFile first(dir.file("f"), "open archive");
    ASSERT_EQ(::truncate(dir.file("f").c_str(), 8192), 0);
    EXPECT_EQ(first.data()[kSize - 1], 0);
    EXPECT_THROW(first.requireIntact(), Failure);
  }
  const MappedFile second(dir.file("f"), "open archive");
  EXPECT_EQ(second.size(), 8192u);
  EXPECT_EQ(second.data()[8191], 'x');
  second.requireIntact();
}

TEST(MappedFileDeathTest, ASigbusOutsideTheProgramsMappingsStillEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempDir dir;
  writeBytes(dir.file("f"), std::string(kSize, 'x'));
  const MappedFile guarded(dir.file("f"), "open archive");  // installs the handler
  EXPECT_EXIT(
      {
        const int fd = ::open(dir.file("f").c_str(), O_RDONLY);
        auto* raw =
            static_cast<volatile const char*>(::mmap(nullptr, kSize, PROT_READ, MAP_SHARED, fd, 0));
        if (::ftruncate(::open(dir.file("f").c_str(), O_WRONLY), 0) != 0) std::_Exit(2);
        std::_Exit(raw[kSize - 1]);
      },
      // SIGBUS itself, or the abort of a sanitizer's handler that was there first.
      [](int status) {
        return WIFSIGNALED(status) && (WTERMSIG(status) == SIGBUS || WTERMSIG(status) == SIGABRT);
      },
      "");
}

}  // namespace

// Whatever is opened of the folder's entries, read from an inotify watch on
// it: the names that saw an open (IN_OPEN) since the watch came.
class OpenWatch {
 public:
  explicit OpenWatch(const std::string& folder) : fd_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    if (fd_.get() >= 0) ::inotify_add_watch(fd_.get(), folder.c_str(), IN_OPEN);
  }
  bool watching() const { return fd_.get() >= 0; }
  std::set<std::string> opened() {
    std::set<std::string> names;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t got = ::read(fd_.get(), buffer, sizeof buffer);
      if (got <= 0) return names;
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0) names.insert(event->name);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

 private:
  UniqueFd fd_;
};

// Makes `name` in `dir` an entry of the given kind; a reason when it can't.
std::string makeEntry(const TempDir& dir, const std::string& name, mode_t kind) {
  const std::string path = dir.file(name);
  if (kind == S_IFSOCK) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return "socket path too long";
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
      return std::string("bind: ") + std::strerror(errno);
    return "";
  }
  // The devices take the numbers of /dev/null (character 1,3) and of
  // /dev/loop0 (block 7,0): opening neither here does harm, but the test
  // sees it.
  const dev_t numbers = kind == S_IFCHR ? makedev(1, 3) : kind == S_IFBLK ? makedev(7, 0) : 0;
  if (::mknod(path.c_str(), kind | 0644, numbers) != 0)
    return std::string("mknod: ") + std::strerror(errno);
  return "";
}

// An entry that is neither a regular file nor a folder is refused, saying
// what it is, and never opened for reading: opening a device runs its
// driver, which may do something (rewind a tape, raise a modem's line).
TEST(MappedFileTest, AnEntryThatIsNoRegularFileIsRefusedWithoutBeingOpened) {
  struct Case {
    const char* name;
    mode_t kind;
    const char* reason;
  } cases[] = {
      {"pipe.zip", S_IFIFO, "not a regular file (a FIFO)"},
      {"char.zip", S_IFCHR, "not a regular file (a device)"},
      {"block.zip", S_IFBLK, "not a regular file (a device)"},
      {"socket.zip", S_IFSOCK, "not a regular file (a socket)"},
  };
  const TempDir dir;
  const Folder folder(dir.path(), "open folder");
  OpenWatch watch(dir.path());
  ASSERT_TRUE(watch.watching()) << std::strerror(errno);
  for (const Case& c : cases) {
    const std::string why = makeEntry(dir, c.name, c.kind);
    if (!why.empty()) {
      std::cout << "[ SKIPPED  ] " << c.name << ": " << why << "\n";
      continue;
    }
    // Relative to the folder, with links followed or refused, and by path.
    for (int how = 0; how < 3; ++how) {
      try {
        const MappedFile file =
            how == 2 ? MappedFile(dir.file(c.name), "open archive")
                     : MappedFile(folder, c.name, dir.file(c.name), "open archive",
                                  how == 0 ? MappedFile::Links::Follow : MappedFile::Links::Refuse);
        ADD_FAILURE() << c.name << " was mapped (" << how << ")";
      } catch (const Failure& f) {
        EXPECT_EQ(std::string(f.what()), "open archive: " + dir.file(c.name) + ": " + c.reason)
            << how;
      }
    }
    EXPECT_EQ(watch.opened(), std::set<std::string>{}) << c.name;
  }
  // A regular file is opened as before, and the watch sees it.
  writeBytes(dir.file("file.zip"), "bytes");
  const MappedFile file(folder, "file.zip", dir.file("file.zip"), "open archive");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()), file.size()), "bytes");
  EXPECT_EQ(watch.opened(), std::set<std::string>{"file.zip"});
}

// Through a whole run: a device named y.apk is renamed to y.zip like any
// entry, and then stops the run as no archive, unopened.
TEST(MappedFileTest, ADeviceNamedAsAnApkStopsTheRunUnopened) {
  const TempDir dir;
  const std::string why = makeEntry(dir, "y.apk", S_IFCHR);
  if (!why.empty()) GTEST_SKIP() << why;
  OpenWatch watch(dir.path());
  ASSERT_TRUE(watch.watching()) << std::strerror(errno);
  clearRecordings();
  runDetection(dir.path());
  ASSERT_EQ(recordedStops().size(), 1u);
  EXPECT_EQ(recordedStops()[0].cause.message,
            "open archive: " + dir.file("y.zip") + ": not a regular file (a device)");
  EXPECT_EQ(watch.opened(), std::set<std::string>{});
}
