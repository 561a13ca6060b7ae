// SPDX-License-Identifier: MIT
// The standard streams on Windows: the null device in place of a missing
// one (a program without a console starts with none), and writes to
// standard error that never wait: a pipe takes at most what its buffer has
// room for now (NtQueryInformationFile's FilePipeLocalInformation, as
// poll() tells it on POSIX); a file or a console takes everything, and so
// does a pipe whose room the system can't tell.
#include <windows.h>
#include <winternl.h>

#include "base/standard_error.h"

namespace {

constexpr DWORD kStandard[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};

bool missing(HANDLE handle) {
  return handle == nullptr || handle == INVALID_HANDLE_VALUE;
}

// The part of FILE_PIPE_LOCAL_INFORMATION (class 24) that says how much a
// write may give the pipe now.
struct PipeLocalInformation {
  ULONG NamedPipeType;
  ULONG NamedPipeConfiguration;
  ULONG MaximumInstances;
  ULONG CurrentInstances;
  ULONG InboundQuota;
  ULONG ReadDataAvailable;
  ULONG OutboundQuota;
  ULONG WriteQuotaAvailable;
  ULONG NamedPipeState;
  ULONG NamedPipeEnd;
};
constexpr int kFilePipeLocalInformation = 24;

using QueryInformationFile = LONG(WINAPI*)(HANDLE, IO_STATUS_BLOCK*, void*, ULONG, int);

constexpr size_t kUnknown = ~size_t{0};

// How many bytes the pipe takes now without waiting; kUnknown when the
// system can't say (Wine, for a pipe of the Unix side).
size_t roomInPipe(HANDLE pipe) {
  static const auto query = reinterpret_cast<QueryInformationFile>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationFile")));
  if (query == nullptr) return kUnknown;
  IO_STATUS_BLOCK status{};
  PipeLocalInformation info{};
  if (query(pipe, &status, &info, sizeof info, kFilePipeLocalInformation) < 0) return kUnknown;
  return info.WriteQuotaAvailable;
}

}  // namespace

void openStandardStreams() {
  for (int i = 0; i < 3; ++i) {
    if (!missing(GetStdHandle(kStandard[i]))) continue;
    const HANDLE null =
        CreateFileW(L"NUL", i == 0 ? GENERIC_READ : GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (!missing(null)) SetStdHandle(kStandard[i], null);
  }
}

bool writeStandardError(std::string_view text) {
  const HANDLE stream = GetStdHandle(STD_ERROR_HANDLE);
  if (missing(stream)) return false;
  const bool pipe = GetFileType(stream) == FILE_TYPE_PIPE;
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    size_t piece = left < (size_t{1} << 30) ? left : (size_t{1} << 30);
    if (pipe) {
      const size_t room = roomInPipe(stream);
      if (room == 0) return false;
      if (piece > room) piece = room;
    }
    DWORD written = 0;
    if (!WriteFile(stream, p, static_cast<DWORD>(piece), &written, nullptr) || written == 0) {
      return false;
    }
    p += written;
    left -= written;
  }
  return true;
}
