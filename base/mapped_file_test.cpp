// SPDX-License-Identifier: MIT
// A mapped file that another program cuts short while it is read: the
// vanished pages read as zeros, the program goes on, and requireIntact()
// fails; mappings that stay whole are not affected.
#include "base/mapped_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "base/failure.h"
#include "testing/temp_dir.h"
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
