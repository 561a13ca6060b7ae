// SPDX-License-Identifier: MIT
// Tests of the Windows folder, names and mapped files on real files: a
// rename that never replaces (letters' case included), CREATE_NEW, names
// outside the BMP and with unpaired surrogates, a path longer than
// MAX_PATH, a file another program holds without sharing, and the guard of
// vanished pages.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/failure.h"
#include "base/folder.h"
#include "base/mapped_file.h"
#include "base/native_name.h"
#include "base/scratch_list.h"
#include "base/vanished_pages_windows.h"
#include "base/wtf8.h"
#include "testing/temp_dir.h"
#include "testing/zip_writer.h"

namespace {

// The WTF-8 path as a Windows path, '\\' between its parts.
std::wstring wide(const std::string& wtf8) {
  // The result keeps each UTF-16 unit as it is, unpaired surrogates included, because `wchar_t` is
  // 16 bits wide on Windows and the units are copied one by one.
  const std::u16string utf16 = utf16FromWtf8(wtf8);
  std::wstring path(utf16.begin(), utf16.end());
  // A path behind the `\\?\` prefix goes to the file system unparsed, so a '/' left in it would
  // not separate folders.
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  return path;
}

class WindowsFolderTest : public ::testing::Test {
 protected:
  TempDir dir;
  // Declared after `dir` so that it is destroyed first: its handle denies deletion, and is closed
  // by the time the destructor of `dir` runs.
  const Folder folder{dir.path(), "open folder"};
};

TEST_F(WindowsFolderTest, RenameNeverReplacesInAnyCaseOfTheLetters) {
  struct Case {
    const char* what;
    const char* existing;
  } cases[] = {{"the same name", "a.zip"}, {"the name in capitals", "A.ZIP"}};
  for (const Case& c : cases) {
    // Each case gets its own folder, since "a.zip" and "A.ZIP" would name the same entry in one
    // that ignores case. `at` comes after `here` for the same reason as in the fixture.
    TempDir here;
    const Folder at(here.path(), "open folder");
    writeBytes(here.file("a.apk"), "archive");
    writeBytes(here.file(c.existing), "user's");
    // Starts as a kind the check doesn't accept, so a rename that wrongly succeeds, and throws
    // nothing, fails the test too.
    FailureKind kind = FailureKind::Other;
    try {
      renameNoReplace(at, "a.apk", "a.zip");
    } catch (const Failure& f) {
      kind = f.kind();
    }
    EXPECT_EQ(kind, FailureKind::NameTaken) << c.what;
    EXPECT_EQ(readBytes(here.file("a.apk")), "archive") << c.what;
    EXPECT_EQ(readBytes(here.file(c.existing)), "user's") << c.what;
  }
  // The counterpart: with the target name free the same call succeeds, so the failures above come
  // from the taken name.
  writeBytes(dir.file("b.apk"), "b");
  renameNoReplace(folder, "b.apk", "b.zip");
  EXPECT_EQ(readBytes(dir.file("b.zip")), "b");
}

TEST_F(WindowsFolderTest, ANewFileIsNeverMadeOverAnExistingName) {
  writeBytes(dir.file("taken.dex"), "user's");
  for (const char* name : {"taken.dex", "TAKEN.DEX"}) {
    // These functions report by an invalid file and errno instead of throwing; clearing errno
    // first keeps an old EEXIST from passing for this call's.
    errno = 0;
    EXPECT_FALSE(createNewFile(folder, name).valid()) << name;
    EXPECT_EQ(errno, EEXIST) << name;
    NativeHandle keeper;
    EXPECT_FALSE(createScratchFile(folder, name, &keeper).valid()) << name;
    EXPECT_EQ(errno, EEXIST) << name;
    // `createScratchFile` assigns the keeper only after the file is made and its handle
    // duplicated, so a failure leaves it as it was.
    EXPECT_FALSE(keeper.valid()) << name;
  }
  EXPECT_EQ(readBytes(dir.file("taken.dex")), "user's");
}

TEST_F(WindowsFolderTest, NamesOfEveryKindAreListedAsWtf8ThatOpensThemAgain) {
  struct Case {
    const char* what;
    std::u16string name;
    const char* text;  // as the banner shows it
  } cases[] = {
      {"Chinese", u"\u6d4b\u8bd5.zip", "\xe6\xb5\x8b\xe8\xaf\x95.zip"},
      {"outside the BMP", u"\U0001F600.zip", "\xf0\x9f\x98\x80.zip"},
      {"an unpaired surrogate", std::u16string(u"x") + char16_t(0xD83D) + u".zip",
       "x\xef\xbf\xbd.zip"},
  };
  for (const Case& c : cases) {
    TempDir here;
    // The entry's name is built from the raw units, not by way of WTF-8, so the name on disk does
    // not depend on the conversion being tested.
    const std::wstring path =
        wide(here.path()) + L"\\" + std::wstring(c.name.begin(), c.name.end());
    const HANDLE made =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (made == INVALID_HANDLE_VALUE && c.name.find(char16_t(0xD83D)) != std::u16string::npos) {
      // NTFS takes any 16-bit units; Wine keeps names as UTF-8 on the
      // Unix side, which has no unpaired surrogates.
      std::printf("%s: skipped, the file system refuses the name (error %lu)\n", c.what,
                  GetLastError());
      continue;
    }
    ASSERT_NE(made, INVALID_HANDLE_VALUE) << c.what << " " << GetLastError();
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(made, "PK", 2, &written, nullptr)) << c.what;
    // The handle shares nothing, so the mapping below could not open the file while it stayed
    // open.
    CloseHandle(made);
    const Folder at(here.path(), "open folder");
    const std::vector<std::string> names = listFolder(at);
    // Exactly one name also means that "." and ".." were left out.
    ASSERT_EQ(names.size(), 1u) << c.what;
    EXPECT_EQ(names[0], wtf8FromUtf16(c.name)) << c.what;
    // The two forms differ for the unpaired surrogate: the listed name keeps 0xD83D as the bytes
    // ED A0 BD, which open the file again, while the text shows U+FFFD, the bytes EF BF BD.
    EXPECT_EQ(nameAsText(names[0]), c.text) << c.what;
    const MappedFile file(at, names[0], at.pathOf(names[0]), "open archive");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()), file.size()), "PK") << c.what;
    renameNoReplace(at, names[0], names[0] + ".apk");
    EXPECT_EQ(listFolder(at), std::vector<std::string>{names[0] + ".apk"}) << c.what;
  }
}

TEST(WindowsPaths, AFolderDeeperThanMaxPathWorks) {
  TempDir dir;
  std::string path = dir.path();
  // Each round adds 61 bytes, a separator and 60 letters, so a start below 400 ends between 400
  // and 460, well over the 260 of MAX_PATH.
  while (path.size() < 400) {
    path += "/" + std::string(60, 'd');
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + wide(path)).c_str(), nullptr) ||
                GetLastError() == ERROR_ALREADY_EXISTS)
        << path.size();
  }
  const Folder folder(path, "open folder");
  ScratchList scratch(folder);
  {
    const WrittenFile file = scratch.createNew("a.dex");
    ASSERT_TRUE(file.valid()) << errno;
    file.writeAll(reinterpret_cast<const uint8_t*>("dex"), 3, "write", scratch.front().path);
  }
  // The file must outlive the `WrittenFile` that wrote it, which went out of scope above; it is
  // gone only after `removeFirst`.
  EXPECT_EQ(listFolder(folder), std::vector<std::string>{"a.dex"});
  {
    const MappedFile mapped(folder, "a.dex", scratch.front().path, "read dex");
    EXPECT_EQ(mapped.size(), 3u);
  }
  EXPECT_TRUE(scratch.removeFirst());
  EXPECT_TRUE(listFolder(folder).empty());
}

TEST_F(WindowsFolderTest, AFileHeldWithoutSharingFailsSayingSo) {
  writeBytes(dir.file("held.zip"), "PK");
  // Share mode 0 refuses each later open, however generously that one shares, so the mapping below
  // meets a sharing violation.
  const HANDLE held = CreateFileW(wide(dir.file("held.zip")).c_str(), GENERIC_READ, 0, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::string message = "no failure";
  try {
    const MappedFile file(folder, "held.zip", folder.pathOf("held.zip"), "open archive");
  } catch (const Failure& f) {
    message = f.what();
  }
  CloseHandle(held);
  EXPECT_EQ(message, "open archive: " + folder.pathOf("held.zip") +
                         ": another program has the file open and does not share it");
}

// A page that can't be read in (EXCEPTION_IN_PAGE_ERROR: the share went
// away) can't be made to happen here: a mapped file can't be cut short on
// Windows. The handler's step is given the record such a read raises.
TEST_F(WindowsFolderTest, AVanishedPageBecomesZerosAndFailsTheNextCheck) {
  // Three pages put offset 5000 in the second one, so the zeros checked later at the first and
  // last byte show that the whole view was replaced, not just the page that failed.
  writeBytes(dir.file("a.dex"), std::string(3 * 4096, 'x'));
  const MappedFile file(folder, "a.dex", folder.pathOf("a.dex"), "read dex");
  file.requireIntact();
  EXCEPTION_RECORD record{};
  record.ExceptionCode = EXCEPTION_IN_PAGE_ERROR;
  // An in-page error carries three values: the kind of access (0 is a read), the address, and the
  // status behind the failure.
  record.NumberParameters = 3;
  record.ExceptionInformation[0] = 0;
  record.ExceptionInformation[2] = 0xC000020C;  // STATUS_CONNECTION_DISCONNECTED
  // The view is the half-open range from `data()` to `data() + size()`, so offset 12288 is the
  // first address that is not its own.
  record.ExceptionInformation[1] = reinterpret_cast<ULONG_PTR>(file.data()) + file.size();
  EXPECT_FALSE(takeVanishedPage(record)) << "just past the view";
  record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
  record.ExceptionInformation[1] = reinterpret_cast<ULONG_PTR>(file.data()) + 5000;
  EXPECT_FALSE(takeVanishedPage(record)) << "another exception";
  // A refused record must leave no trace: the flag stays unset and the bytes stay the file's.
  file.requireIntact();
  EXPECT_EQ(file.data()[5000], 'x');
  // The address is still the one refused a moment ago; only the exception code has changed.
  record.ExceptionCode = EXCEPTION_IN_PAGE_ERROR;
  EXPECT_TRUE(takeVanishedPage(record));
  EXPECT_EQ(file.data()[0], 0);
  EXPECT_EQ(file.data()[5000], 0);
  EXPECT_EQ(file.data()[file.size() - 1], 0);
  std::string message = "no failure";
  try {
    file.requireIntact();
  } catch (const Failure& f) {
    message = f.what();
  }
  EXPECT_EQ(message, "read dex: " + folder.pathOf("a.dex") +
                         ": the file changed or went away while it was read");
}

// The handler installed: the exception raised for a guarded view is taken
// and the program goes on.
TEST_F(WindowsFolderTest, TheInstalledHandlerTakesAnInPageErrorOfAGuardedView) {
  writeBytes(dir.file("a.dex"), std::string(4096, 'x'));
  // Opening the file is all the preparation this test makes, so the handler has to be in place
  // once the constructor returns.
  const MappedFile file(folder, "a.dex", folder.pathOf("a.dex"), "read dex");
  const ULONG_PTR arguments[] = {0, reinterpret_cast<ULONG_PTR>(file.data()) + 10, 0xC000020C};
  // Flags of 0 make the exception continuable: when the handler takes it, `RaiseException` returns
  // and the next line runs; untaken, it would not get there.
  RaiseException(EXCEPTION_IN_PAGE_ERROR, 0, 3, arguments);
  EXPECT_EQ(file.data()[10], 0);
  EXPECT_THROW(file.requireIntact(), Failure);
}

}  // namespace
