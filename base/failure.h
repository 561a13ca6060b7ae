// SPDX-License-Identifier: MIT
// Failures of a detection run and of start-up. Every step that can fail
// throws a Failure whose message names the step, the file and the system's
// reason, and whose kind says what went wrong in words a user understands.
// During a run the detect button's handler catches it, ends the run and
// writes the message to standard error; at start-up (writing the carried
// images) main() catches it, reports it and exits with status 1.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

// What went wrong, for the user; the message says it for the developer.
enum class FailureKind {
  Other,
  Damaged,       // an archive or dex file whose data is damaged
  NotZip,        // not a ZIP archive at all
  IsFolder,      // a folder where a file was expected
  Unsupported,   // encryption or a compression method not read here
  Changed,       // the file changed or went away while it was read
  NameTaken,     // the new name is taken
  NoPermission,  // no permission, or a read-only file system
  DiskFull,      // no space left, a quota or the file-size limit
  Gone,          // the file or folder is no longer there
  NoMemory,
  DiskError,  // the disk could not be read or written
};

class Failure : public std::runtime_error {
 public:
  explicit Failure(const std::string& message, FailureKind kind = FailureKind::Other)
      : std::runtime_error(message), kind_(kind) {}
  FailureKind kind() const { return kind_; }

 private:
  FailureKind kind_;
};

// "step: file: reason"
[[noreturn]] void fail(std::string_view step, std::string_view file, std::string_view reason,
                       FailureKind kind = FailureKind::Other);

// Like fail(), with the text of the current errno as the reason and its kind.
[[noreturn]] void failErrno(std::string_view step, std::string_view file);

// The kind of a system error number (errno).
FailureKind failureKindOfErrno(int error);

// A verdict on bytes read from `bytes` (a MappedFile, a DexBytes: anything
// with requireIntact()): where the file changed while they were read, that
// is the failure, not what the vanished bytes looked like; else fail() with
// `reason`, as damaged unless `kind` says otherwise.
template <typename Checked>
[[noreturn]] void failUnlessChanged(const Checked& bytes, std::string_view step,
                                    std::string_view file, std::string_view reason,
                                    FailureKind kind = FailureKind::Damaged) {
  bytes.requireIntact();
  fail(step, file, reason, kind);
}
