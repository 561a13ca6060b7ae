// SPDX-License-Identifier: MIT
// The SIGBUS handler and the table of guarded mappings. The table is a fixed
// array that the handler reads without locks or allocation: a slot is filled
// before it is marked in use, and marked free before its mapping goes.
#include "base/vanished_pages_posix.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace {

struct Slot {
  std::atomic<bool> inUse{false};
  uintptr_t begin = 0;
  size_t length = 0;
  std::atomic<bool> vanished{false};
};

// The program maps the archive under inspection and one dex file at a time.
constexpr int kSlots = 16;
Slot slots[kSlots];
struct sigaction previous{};
bool installed = false;
uintptr_t pageSize = 0;  // read when the handler is installed: sysconf is not for handlers

// Replaces the pages from the faulting one to the end of its mapping by
// anonymous zero pages: a file cut short loses its whole tail at once.
bool zeroFillFrom(const Slot& slot, uintptr_t address) {
  const uintptr_t page = pageSize;
  const uintptr_t from = address & ~(page - 1);
  const uintptr_t end = (slot.begin + slot.length + page - 1) & ~(page - 1);
  void* const placed = ::mmap(reinterpret_cast<void*>(from), end - from, PROT_READ,
                              MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
  return placed != MAP_FAILED;
}

}  // namespace

bool takeVanishedPage(const siginfo_t* info) {
  const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
  for (Slot& slot : slots) {
    if (!slot.inUse.load(std::memory_order_acquire)) continue;
    if (address < slot.begin || address - slot.begin >= slot.length) continue;
    if (!zeroFillFrom(slot, address)) return false;
    slot.vanished.store(true, std::memory_order_release);
    return true;
  }
  return false;
}

namespace {

void onSigbus(int signal, siginfo_t* info, void* context) {
  // A fault (si_code > 0) in a guarded mapping: the read is retried and
  // sees zeros. A SIGBUS sent by another process (si_code <= 0) is no fault.
  if (info->si_code > 0 && takeVanishedPage(info)) return;
  // Not one of ours: what would have happened without this handler.
  if (previous.sa_flags & SA_SIGINFO) {
    previous.sa_sigaction(signal, info, context);
    return;
  }
  if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
    previous.sa_handler(signal);
    return;
  }
  // One sent from outside while SIGBUS was ignored stays ignored.
  if (info->si_code <= 0 && previous.sa_handler == SIG_IGN) return;
  // The default: a faulting read is retried and faults again, which ends the
  // program (a fault can't be ignored); a SIGBUS sent from outside is raised
  // again at once.
  ::signal(signal, SIG_DFL);
  if (info->si_code > 0) return;
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
}

}  // namespace

void guardVanishedPages() {
  if (installed) return;
  pageSize = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  struct sigaction action{};
  action.sa_sigaction = onSigbus;
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  if (::sigaction(SIGBUS, &action, &previous) == 0) installed = true;
}

int guardMapping(void* begin, size_t length) {
  guardVanishedPages();
  for (int i = 0; i < kSlots; ++i) {
    Slot& slot = slots[i];
    if (slot.inUse.load(std::memory_order_relaxed)) continue;
    slot.begin = reinterpret_cast<uintptr_t>(begin);
    slot.length = length;
    slot.vanished.store(false, std::memory_order_relaxed);
    slot.inUse.store(true, std::memory_order_release);
    return i;
  }
  return -1;
}

void unguardMapping(int slot) {
  if (slot >= 0) slots[slot].inUse.store(false, std::memory_order_release);
}

bool mappingVanished(int slot) {
  return slot >= 0 && slots[slot].vanished.load(std::memory_order_acquire);
}
