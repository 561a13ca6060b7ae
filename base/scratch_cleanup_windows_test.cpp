// SPDX-License-Identifier: MIT
// Tests of the scratch files on Windows: a process ended from outside
// (TerminateProcess, as "End task" and taskkill /F do) leaves no scratch
// dex file behind, while a file made to be renamed stays; the normal path
// removes both. The test binary starts itself as the child, which runs the
// disabled test below.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/folder.h"
#include "base/mapped_file.h"
#include "base/scratch_list.h"
#include "testing/temp_dir.h"
#include "testing/zip_writer.h"

namespace {

constexpr char kFolderVariable[] = "VELQUIST_TEST_SCRATCH_FOLDER";

// The child: a scratch file and a file to rename on two lists, both
// written, then "ready", then it waits to be ended.
TEST(WindowsScratchChild, DISABLED_MakesItsFilesAndWaits) {
  const char* at = std::getenv(kFolderVariable);
  ASSERT_NE(at, nullptr);
  const Folder folder(at, "open folder");
  ScratchList scratch(folder);
  ScratchList images(folder);
  const WrittenFile dex = scratch.createNew("scratch.dex");
  const WrittenFile image = images.createNewToRename("image.tmp");
  ASSERT_TRUE(dex.valid() && image.valid());
  dex.writeAll(reinterpret_cast<const uint8_t*>("dex"), 3, "write", "scratch.dex");
  image.writeAll(reinterpret_cast<const uint8_t*>("ico"), 3, "write", "image.tmp");
  writeBytes(std::string(at) + "/ready", "");
  Sleep(INFINITE);
}

bool exists(const std::string& path) {
  return std::filesystem::exists(path);
}

TEST(WindowsScratchCleanup, AScratchFileGoesWithAProcessEndedFromOutside) {
  TempDir dir;
  ASSERT_TRUE(SetEnvironmentVariableA(kFolderVariable, dir.path().c_str()));
  wchar_t self[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
  std::wstring command = L"\"" + std::wstring(self) +
                         L"\" --gtest_also_run_disabled_tests"
                         L" --gtest_filter=WindowsScratchChild.DISABLED_MakesItsFilesAndWaits";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  ASSERT_TRUE(CreateProcessW(self, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &child));
  for (int i = 0; i < 300 && !exists(dir.file("ready")); ++i) {
    if (WaitForSingleObject(child.hProcess, 100) == WAIT_OBJECT_0) break;
  }
  ASSERT_TRUE(exists(dir.file("ready"))) << "the child did not get ready";
  EXPECT_TRUE(exists(dir.file("scratch.dex")));
  EXPECT_TRUE(exists(dir.file("image.tmp")));
  ASSERT_TRUE(TerminateProcess(child.hProcess, 9));
  ASSERT_EQ(WaitForSingleObject(child.hProcess, 20000), WAIT_OBJECT_0);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  EXPECT_FALSE(exists(dir.file("scratch.dex"))) << "the system deletes it with its last handle";
  // Made without that, so that it can be renamed: only the ends the
  // program sees remove it.
  EXPECT_TRUE(exists(dir.file("image.tmp")));
}

TEST(WindowsScratchCleanup, TheDexReaderOpensAScratchFileAndTheListRemovesIt) {
  TempDir dir;
  const Folder folder(dir.path(), "open folder");
  {
    ScratchList scratch(folder);
    {
      const WrittenFile file = scratch.createNew("a.dex");
      ASSERT_TRUE(file.valid());
      file.writeAll(reinterpret_cast<const uint8_t*>("dex!"), 4, "write", "a.dex");
    }
    // The writing handle is closed; the list's keeps the file, which the
    // dex reader opens (as every reader must: sharing its deletion).
    {
      const MappedFile dex(folder, "a.dex", dir.file("a.dex"), "read dex",
                           MappedFile::Links::Refuse);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(dex.data()), dex.size()), "dex!");
    }
    ASSERT_TRUE(scratch.createNew("b.dex").valid());
    EXPECT_TRUE(scratch.removeFirst());
    EXPECT_FALSE(exists(dir.file("a.dex")));
    EXPECT_TRUE(exists(dir.file("b.dex")));
    ASSERT_TRUE(scratch.createNewToRename("c.tmp").valid());
    scratch.dropFirst();  // b.dex's keeper closes: the system deletes it
    EXPECT_FALSE(exists(dir.file("b.dex")));
    EXPECT_TRUE(scratch.renameFirstTo("kept.ico"));
  }
  EXPECT_EQ(folderContents(dir.path()).size(), 1u);
  EXPECT_TRUE(exists(dir.file("kept.ico")));
}

}  // namespace
