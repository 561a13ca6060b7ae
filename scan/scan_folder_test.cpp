// SPDX-License-Identifier: MIT
// Renaming on file systems without the no-replace rename or hard links:
// exFAT through FUSE and FAT (vfat), mounted from image files, where the
// system lets the tests mount them, and any file system with those calls
// failing as they fail on exFAT through exfat-fuse 1.3 (Debian 12; 1.4 of
// Debian 13 has the no-replace rename). The real CheckZip runs there, also
// with a signal arriving half way through a fallback.
#include "scan/scan_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/scratch_list.h"
#include "scan/detection_run.h"
#include "testing/temp_dir.h"
#include "testing/trapped_call.h"
#include "testing/zip_writer.h"

namespace {

namespace fs = std::filesystem;
using Contents = std::map<std::string, std::string>;

bool run(const std::string& command) {
  return std::system(("{ " + command + "; } >/dev/null 2>&1").c_str()) == 0;
}

std::string firstLineOf(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    if (std::fgets(buffer, sizeof buffer, pipe)) out = buffer;
    ::pclose(pipe);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// A file system of the given type in an image file, mounted on a folder;
// `skipReason` says why that could not be done.
class MountedImage {
 public:
  explicit MountedImage(const std::string& type) {
    mountPoint_ = dir_.file("mnt");
    fs::create_directory(mountPoint_);
    const std::string image = dir_.file("image");
    if (::geteuid() != 0) {
      skipReason = "mounting needs root";
      return;
    }
    if (!run("truncate -s 32M '" + image + "'")) {
      skipReason = "can't make an image file";
    } else if (type == "exfat") {
      if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        skipReason = "no /dev/fuse";
      } else if (!run("command -v mkfs.exfat && command -v mount.exfat-fuse")) {
        skipReason = "exfatprogs or exfat-fuse not installed";
      } else if (!run("mkfs.exfat '" + image + "'")) {
        skipReason = "mkfs.exfat failed";
      } else if ((loopDevice_ = firstLineOf("losetup -f --show '" + image + "' 2>/dev/null"))
                     .empty()) {
        skipReason = "no loop device";
      } else if (!run("mount.exfat-fuse '" + loopDevice_ + "' '" + mountPoint_ + "'")) {
        skipReason = "mount.exfat-fuse failed";
      }
    } else if (!run("command -v mkfs.vfat") || !run("mkfs.vfat '" + image + "'")) {
      skipReason = "dosfstools not installed";
    } else if (!run("mount -t vfat -o loop '" + image + "' '" + mountPoint_ + "'")) {
      skipReason = "the kernel can't mount vfat from a loop device here: " +
                   firstLineOf("mount -t vfat -o loop '" + image + "' '" + mountPoint_ +
                               "' 2>&1 | head -n1");
    }
    mounted_ = skipReason.empty();
  }
  ~MountedImage() {
    if (mounted_) run("umount '" + mountPoint_ + "'");
    if (!loopDevice_.empty()) run("losetup -d '" + loopDevice_ + "'");
  }
  const std::string& path() const { return mountPoint_; }
  std::string skipReason;

 private:
  TempDir dir_;
  std::string mountPoint_;
  std::string loopDevice_;
  bool mounted_ = false;
};

struct RenameCase {
  const char* what;
  Contents before;                   // "<dir>" is a folder holding a file "inner"
  Contents after;                    // empty: the rename fails and nothing changes
  bool caseInsensitiveOnly = false;  // only where names differing in case are one
};

const RenameCase kCases[] = {
    {"a file and a folder",
     {{"a.apk", "a"}, {"x.apk", "<dir>"}},
     {{"a.zip", "a"}, {"x.zip", "<dir>"}}},
    {"a file beside a file of the new name", {{"b.apk", "b"}, {"b.zip", "zip"}}, {}},
    {"the new name in other letter case", {{"X.apk", "X"}, {"x.zip", "lower case"}}, {}, true},
    {"a file beside a folder of the new name", {{"c.apk", "c"}, {"c.zip", "<dir>"}}, {}},
    {"a folder beside a folder of the new name", {{"y.apk", "<dir>"}, {"y.zip", "<dir>"}}, {}},
};

void make(const std::string& folder, const Contents& contents) {
  fs::create_directory(folder);
  for (const auto& [name, bytes] : contents) {
    if (bytes == "<dir>") {
      fs::create_directory(folder + "/" + name);
      writeBytes(folder + "/" + name + "/inner", "inside " + name);
    } else {
      writeBytes(folder + "/" + name, bytes);
    }
  }
}

void expectFolder(const std::string& folder, const Contents& expected, const char* what) {
  EXPECT_EQ(folderContents(folder), expected) << what;
  for (const auto& [name, bytes] : expected) {
    if (bytes != "<dir>" || !fs::is_directory(folder + "/" + name)) continue;
    const Contents inside = folderContents(folder + "/" + name);
    EXPECT_EQ(inside.size(), 1u) << what << ": " << name;
    EXPECT_EQ(inside.count("inner"), 1u) << what << ": " << name;
  }
}

class RenameOnFileSystem : public ::testing::TestWithParam<const char*> {};

// CheckZip on each case in its own sub-folder of `base`; `checkZip` runs it
// and returns the failure's message, or "" when it did not fail.
template <typename CheckZipIn>
void checkCases(const std::string& base, bool caseInsensitive, CheckZipIn checkZip) {
  int n = 0;
  for (const RenameCase& c : kCases) {
    if (c.caseInsensitiveOnly && !caseInsensitive) continue;
    const std::string folder = base + "/case" + std::to_string(n++);
    make(folder, c.before);
    const std::string failure = checkZip(folder);
    if (c.after.empty()) {
      EXPECT_NE(failure.find("rename: "), std::string::npos) << c.what << ": " << failure;
      EXPECT_NE(failure.find("File exists"), std::string::npos) << c.what << ": " << failure;
      expectFolder(folder, c.before, c.what);
    } else {
      EXPECT_EQ(failure, "") << c.what;
      expectFolder(folder, c.after, c.what);
    }
  }
}

std::string checkZipHere(const std::string& folder) {
  try {
    CheckZip(ScanFolder(folder));
    return "";
  } catch (const Failure& e) {
    return e.what();
  }
}

TEST_P(RenameOnFileSystem, CheckZipRenamesAndNeverReplaces) {
  const MountedImage mounted(GetParam());
  if (!mounted.skipReason.empty()) GTEST_SKIP() << GetParam() << ": " << mounted.skipReason;
  checkCases(mounted.path(), true, checkZipHere);
}

INSTANTIATE_TEST_SUITE_P(ExfatAndVfat, RenameOnFileSystem, ::testing::Values("exfat", "vfat"));

// The same on any file system, in a child process whose system calls fail
// as they do on exFAT through FUSE: renameat2 with EINVAL and, where
// `withoutLinks`, link with EPERM. Returns the failure's message.
std::string inChildLike(bool withoutLinks, const std::function<void()>& body) {
  const TempDir out;
  const std::string messageFile = out.file("message");
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<sock_filter> filter = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EINVAL),
    };
    if (withoutLinks) {
      for (const long nr : {static_cast<long>(__NR_linkat), static_cast<long>(__NR_link)}) {
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(nr), 0, 1));
        filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM));
      }
    }
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
      ::_exit(3);
    }
    try {
      body();
    } catch (const Failure& e) {
      writeBytes(messageFile, e.what());
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  return fs::exists(messageFile) ? readBytes(messageFile) : "";
}

TEST(RenameWithoutNoReplaceOrLinks, CheckZipRenamesAndNeverReplaces) {
  const TempDir base;
  checkCases(base.path(), false, [](const std::string& folder) {
    return inChildLike(true, [&] { CheckZip(ScanFolder(folder)); });
  });
}

// With hard links but no no-replace rename: a file whose old name can't be
// removed after the link ends up with its old name only.
TEST(RenameWithoutNoReplace, AnOldNameThatCantBeRemovedTakesTheNewLinkAway) {
  const TempDir base;
  writeBytes(base.file("a.apk"), "a");
  const TempDir out;
  // The first unlinkat (of the old name) fails; the next (the new name's) goes.
  CallTrap trap;
  trap.failing = {{__NR_renameat2, EINVAL}};
  trap.trapped = {__NR_unlinkat};
  trap.error = EPERM;
  const int status = inTrappedChild(trap, [&] {
    try {
      renameNoReplace(ScanFolder(base.path()), "a.apk", "a.zip");
    } catch (const Failure& e) {
      writeBytes(out.file("message"), e.what());
    }
  });
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  const std::string failure = readBytes(out.file("message"));
  EXPECT_NE(failure.find("rename: " + base.file("a.apk") + " -> " + base.file("a.zip")),
            std::string::npos)
      << failure;
  EXPECT_NE(failure.find("Operation not permitted"), std::string::npos) << failure;
  EXPECT_EQ(folderContents(base.path()), (Contents{{"a.apk", "a"}}));
}

// A signal that ends the program, sent while a fallback is half done (the
// trapped call is its second step), waits until the fallback is complete:
// the entry is then under its new name only, beside no placeholder. The
// crash signals, sent by another process, wait as well.
TEST(RenameFallbacks, ASignalMidwayLeavesOneNameAndNoPlaceholder) {
  struct Case {
    const char* what;
    bool folder;
    std::vector<FailingCall> failing;
    long trapped;
  } cases[] = {
      {"link, then unlink", false, {{__NR_renameat2, EINVAL}}, __NR_unlinkat},
      {"placeholder file, then rename",
       false,
       {{__NR_renameat2, EINVAL}, {__NR_linkat, EPERM}, {__NR_link, EPERM}},
       __NR_renameat},
      {"placeholder folder, then rename", true, {{__NR_renameat2, EINVAL}}, __NR_renameat},
  };
  for (const Case& c : cases) {
    for (int signo : {SIGTERM, SIGUSR1, SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS}) {
      const TempDir base;
      make(base.path() + "/scan",
           c.folder ? Contents{{"a.apk", "<dir>"}} : Contents{{"a.apk", "a"}});
      CallTrap trap;
      trap.failing = c.failing;
      trap.trapped = {c.trapped};
      trap.signal = signo;
      const int status = inTrappedChild(trap, [&] {
        const ScanFolder folder(base.path() + "/scan");
        const ScratchList scratch(folder);  // a run is on
        CheckZip(folder);
      });
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signo)
          << c.what << ", signal " << signo << ": status " << status;
      expectFolder(base.path() + "/scan",
                   c.folder ? Contents{{"a.zip", "<dir>"}} : Contents{{"a.zip", "a"}}, c.what);
    }
  }
}

// The same on the real exFAT, with no hard links: a file and a folder, each
// renamed onto its placeholder while SIGTERM or a SIGSEGV from outside waits. Whether the driver
// has a no-replace rename of its own differs (exfat-fuse 1.3 of Debian 12 has none and fails it
// with EINVAL; 1.4 of Debian 13 has one), so renameat2 is made to fail as on 1.3 and the fallback
// runs on either.
TEST(RenameFallbacks, OnExfatASignalMidwayLeavesOneNameAndNoPlaceholder) {
  const MountedImage mounted("exfat");
  if (!mounted.skipReason.empty()) GTEST_SKIP() << "exfat: " << mounted.skipReason;
  for (const bool folder : {false, true}) {
    for (const int signo : {SIGTERM, SIGSEGV}) {
      const std::string scan =
          mounted.path() + (folder ? "/folder" : "/file") + std::to_string(signo);
      make(scan, folder ? Contents{{"a.apk", "<dir>"}} : Contents{{"a.apk", "a"}});
      CallTrap trap;
      trap.failing = {{__NR_renameat2, EINVAL}};
      trap.trapped = {__NR_renameat};
      trap.signal = signo;
      const int status = inTrappedChild(trap, [&] {
        const ScanFolder held(scan);
        const ScratchList scratch(held);
        CheckZip(held);
      });
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signo)
          << folder << ", signal " << signo << ": " << status;
      expectFolder(scan, folder ? Contents{{"a.zip", "<dir>"}} : Contents{{"a.zip", "a"}},
                   folder ? "exfat folder" : "exfat file");
    }
  }
}

// The version of the exFAT driver, "major.minor" as a number (1.3), or 0.
double exfatFuseVersion() {
  const std::string line = firstLineOf("mount.exfat-fuse -V 2>&1");  // "FUSE exfat 1.4.0"
  double version = 0;
  return std::sscanf(line.c_str(), "FUSE exfat %lf", &version) == 1 ? version : 0;
}

// The driver's own no-replace rename, which renameNoReplace tries first: from
// exfat-fuse 1.4 (Debian 13) it renames; exfat-fuse 1.3 (Debian 12) fails it
// with EINVAL and leaves the name. Onto a name that exists it fails with
// EEXIST on both, the kernel refusing it before the driver is asked.
TEST(RenameOnExfat, TheDriversNoReplaceRenameRenamesOrFailsWithEinval) {
  const MountedImage mounted("exfat");
  if (!mounted.skipReason.empty()) GTEST_SKIP() << "exfat: " << mounted.skipReason;
  const double version = exfatFuseVersion();
  ASSERT_GT(version, 0) << firstLineOf("mount.exfat-fuse -V 2>&1");
  const bool hasNoReplace = version >= 1.4;
  const std::string dir = mounted.path();
  make(dir + "/scan", Contents{{"a.apk", "a"}, {"b.apk", "b"}, {"b.zip", "zip"}});
  const auto renameNoReplaceHere = [&](const std::string& from, const std::string& to) {
    const std::string scan = dir + "/scan/";
    return ::renameat2(AT_FDCWD, (scan + from).c_str(), AT_FDCWD, (scan + to).c_str(),
                       RENAME_NOREPLACE) == 0
               ? 0
               : errno;
  };
  const int onFree = renameNoReplaceHere("a.apk", "a.zip");
  const int onTaken = renameNoReplaceHere("b.apk", "b.zip");
  EXPECT_EQ(onTaken, EEXIST) << std::strerror(onTaken);
  if (hasNoReplace) {
    EXPECT_EQ(onFree, 0) << std::strerror(onFree);
    expectFolder(dir + "/scan", {{"a.zip", "a"}, {"b.apk", "b"}, {"b.zip", "zip"}},
                 "1.4 and later");
  } else {
    EXPECT_EQ(onFree, EINVAL) << std::strerror(onFree);
    expectFolder(dir + "/scan", {{"a.apk", "a"}, {"b.apk", "b"}, {"b.zip", "zip"}}, "before 1.4");
  }
}

}  // namespace
