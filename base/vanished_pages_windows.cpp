// SPDX-License-Identifier: MIT
// The vectored exception handler and the table of guarded views. The table
// is a fixed array read by the handler without locks or allocation: a slot
// is filled before it is marked in use, and marked free before its view
// goes.
#include "base/vanished_pages_windows.h"

#include <atomic>
#include <cstdint>

namespace {

struct Slot {
  std::atomic<bool> inUse{false};
  uintptr_t begin = 0;
  size_t length = 0;
  std::atomic<bool> vanished{false};
};

constexpr int kSlots = 16;
Slot slots[kSlots];
std::atomic<bool> installed{false};

LONG CALLBACK onException(EXCEPTION_POINTERS* exception) {
  if (takeVanishedPage(*exception->ExceptionRecord)) return EXCEPTION_CONTINUE_EXECUTION;
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

bool takeVanishedPage(const EXCEPTION_RECORD& record) {
  if (record.ExceptionCode != EXCEPTION_IN_PAGE_ERROR || record.NumberParameters < 2) return false;
  const auto address = static_cast<uintptr_t>(record.ExceptionInformation[1]);
  for (Slot& slot : slots) {
    if (!slot.inUse.load(std::memory_order_acquire)) continue;
    if (address < slot.begin || address - slot.begin >= slot.length) continue;
    if (slot.vanished.load(std::memory_order_acquire)) return true;  // replaced already
    // A view goes only whole: the file's pages all go, zero pages take
    // their place at the same address.
    void* const begin = reinterpret_cast<void*>(slot.begin);
    if (!UnmapViewOfFile(begin)) return false;
    if (VirtualAlloc(begin, slot.length, MEM_RESERVE | MEM_COMMIT, PAGE_READONLY) != begin) {
      return false;
    }
    slot.vanished.store(true, std::memory_order_release);
    return true;
  }
  return false;
}

int guardView(void* begin, size_t length) {
  if (!installed.exchange(true)) AddVectoredExceptionHandler(1, onException);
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

void releaseView(int slot, void* begin) {
  const bool replaced = slot >= 0 && slots[slot].vanished.load(std::memory_order_acquire);
  if (slot >= 0) slots[slot].inUse.store(false, std::memory_order_release);
  if (replaced) {
    VirtualFree(begin, 0, MEM_RELEASE);
  } else {
    UnmapViewOfFile(begin);
  }
}

bool viewVanished(int slot) {
  return slot >= 0 && slots[slot].vanished.load(std::memory_order_acquire);
}
