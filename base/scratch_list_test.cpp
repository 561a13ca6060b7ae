// SPDX-License-Identifier: MIT
// The scratch list's file operations on a real folder: a new file is created
// exclusively (never over an entry, never through a link) and listed; the
// first file is removed, or renamed out, and taken off; what is left goes
// when the list does, and what can't go is handed on.
#include "base/scratch_list.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "testing/temp_dir.h"
#include "testing/zip_writer.h"

namespace {

class ScratchListTest : public ::testing::Test {
 protected:
  TempDir dir;
  const Folder folder{dir.path(), "open folder"};
};

TEST_F(ScratchListTest, CreateNewNeverReplacesOrFollowsALink) {
  ScratchList scratch(folder);
  writeBytes(dir.file("taken.dex"), "user's");
  errno = 0;
  EXPECT_FALSE(scratch.createNew("taken.dex").valid());
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(readBytes(dir.file("taken.dex")), "user's");
  ASSERT_EQ(::symlink(dir.file("target").c_str(), dir.file("link.dex").c_str()), 0);
  EXPECT_FALSE(scratch.createNew("link.dex").valid());
  EXPECT_EQ(errno, EEXIST);
  EXPECT_FALSE(std::filesystem::exists(dir.file("target")));
  EXPECT_FALSE(scratch.createNew("no-such-folder/a.dex").valid());
  EXPECT_EQ(errno, ENOENT);
  EXPECT_TRUE(scratch.empty());
  const WrittenFile file = scratch.createNew("free.dex");
  ASSERT_TRUE(file.valid());
  file.writeAll(reinterpret_cast<const uint8_t*>("new"), 3, "write", dir.file("free.dex"));
  EXPECT_EQ(readBytes(dir.file("free.dex")), "new");
  ASSERT_EQ(scratch.size(), 1u);
  EXPECT_EQ(scratch.front().name, "free.dex");
  EXPECT_EQ(scratch.front().path, dir.file("free.dex"));
}

TEST_F(ScratchListTest, RemoveAndRenameTakeTheFirstFileOff) {
  ScratchList scratch(folder);
  for (const char* name : {"a.tmp", "b.tmp", "c.tmp"}) ASSERT_TRUE(scratch.createNew(name).valid());
  EXPECT_TRUE(scratch.removeFirst());
  EXPECT_FALSE(std::filesystem::exists(dir.file("a.tmp")));
  EXPECT_TRUE(scratch.renameFirstTo("kept"));
  EXPECT_TRUE(std::filesystem::exists(dir.file("kept")));
  ASSERT_EQ(scratch.size(), 1u);
  EXPECT_EQ(scratch.front().name, "c.tmp");
  // A file that can't be renamed stays first.
  EXPECT_FALSE(scratch.renameFirstTo("no-such-folder/x"));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(scratch.size(), 1u);
}

// On a failure the list goes with the files still on it; one that can't be
// removed is tried once, and files off the list stay.
TEST_F(ScratchListTest, WhatIsLeftGoesWithTheList) {
  {
    ScratchList scratch(folder);
    for (const char* name : {"a.tmp", "b.tmp", "c.tmp", "d.tmp"}) scratch.createNew(name);
    scratch.dropFirst();
    std::filesystem::remove(dir.file("b.tmp"));
    std::filesystem::create_directory(dir.file("b.tmp"));
  }
  const auto left = folderContents(dir.path());
  EXPECT_EQ(left.size(), 2u);
  EXPECT_EQ(left.count("a.tmp"), 1u);
  EXPECT_EQ(left.at("b.tmp"), "<dir>");
}

// What the list can't remove when it goes (its folder became immutable) is
// handed to the owner, each with the reason.
TEST_F(ScratchListTest, WhatCantBeRemovedWhenTheListGoesIsHandedOn) {
  ImmutableFolder locked(dir.path());
  std::vector<UnremovedFile> unremoved;
  {
    ScratchList scratch(folder, &unremoved);
    ASSERT_TRUE(scratch.createNew("1aaaaa.dex").valid());
    ASSERT_TRUE(scratch.createNew("2aaaaa.dex").valid());
    const std::string why = locked.lock();
    if (!why.empty()) GTEST_SKIP() << "can't make a folder immutable here: " << why;
  }
  ASSERT_EQ(unremoved.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(unremoved[i].path, dir.file(std::to_string(i + 1) + "aaaaa.dex"));
    EXPECT_EQ(unremoved[i].kind, FailureKind::NoPermission);
    EXPECT_EQ(unremoved[i].reason, std::strerror(EPERM));
  }
  EXPECT_EQ(folderContents(dir.path()).size(), 2u);
}

}  // namespace
