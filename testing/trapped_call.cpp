// SPDX-License-Identifier: MIT
// The trapped child: a seccomp filter with a user-notification listener,
// answered by a supervisor thread of the child that the filter does not
// cover (it starts before the filter is installed).
#include "testing/trapped_call.h"

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <thread>

namespace {

std::vector<sock_filter> filterFor(const CallTrap& trap) {
  std::vector<sock_filter> f;
  auto loadNr = [&] {
    f.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
  };
  loadNr();
  for (const FailingCall& call : trap.failing) {
    f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(call.nr), 0, 1));
    f.push_back(BPF_STMT(BPF_RET | BPF_K,
                         SECCOMP_RET_ERRNO | (static_cast<uint32_t>(call.error) & 0xFFFF)));
  }
  for (long nr : trap.trapped) {
    // nr == trapped && arg0 >= minFirstArgument: notify; else on to the next test
    f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(nr), 0, 4));
    f.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])));
    f.push_back(
        BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, static_cast<uint32_t>(trap.minFirstArgument), 0, 1));
    f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF));
    loadNr();
  }
  f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  return f;
}

// Answers every notification: the first as the trap says, the rest by
// letting the call go on.
void supervise(int listener, const CallTrap& trap, pid_t tid) {
  bool first = true;
  for (;;) {
    seccomp_notif notif{};
    if (::ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &notif) != 0) {
      if (errno == EINTR) continue;
      return;  // the child is going
    }
    seccomp_notif_resp resp{};
    resp.id = notif.id;
    resp.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
    if (first && trap.error != 0) {
      resp.flags = 0;
      resp.error = -trap.error;
    } else if (first && trap.signal != 0) {
      ::syscall(SYS_tgkill, ::getpid(), tid, trap.signal);
      // A signal that the child takes interrupts the call; one that it holds
      // leaves the call waiting.
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
      while (std::chrono::steady_clock::now() < until &&
             ::ioctl(listener, SECCOMP_IOCTL_NOTIF_ID_VALID, &notif.id) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    first = false;
    ::ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &resp);
  }
}

}  // namespace

int inTrappedChild(const CallTrap& trap, const std::function<void()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::atomic<int> listener{-1};
    const pid_t tid = static_cast<pid_t>(::syscall(SYS_gettid));
    std::thread([&] {
      while (listener.load() < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      supervise(listener.load(), trap, tid);
    }).detach();
    std::vector<sock_filter> filter = filterFor(trap);
    sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) ::_exit(3);
    const long fd =
        ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program);
    if (fd < 0) ::_exit(3);
    listener.store(static_cast<int>(fd));
    try {
      body();
    } catch (...) {
      ::_exit(2);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}
