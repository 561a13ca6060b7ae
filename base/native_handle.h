// SPDX-License-Identifier: MIT
// An owned handle of the operating system, closed when its holder goes out
// of scope: a file descriptor on POSIX, a HANDLE on Windows. Code outside the
// platform files only moves it around; what its raw value means is known to
// the platform files alone.
#pragma once

#include <cstdint>
#include <utility>

class NativeHandle {
 public:
  using Raw = std::intptr_t;
  // The value of no handle. Windows: the platform files give this for both
  // INVALID_HANDLE_VALUE (which is -1 too) and NULL.
  static constexpr Raw kNone = -1;

  NativeHandle() = default;
  explicit NativeHandle(Raw raw) : raw_(raw) {}
  NativeHandle(NativeHandle&& other) noexcept : raw_(std::exchange(other.raw_, kNone)) {}
  NativeHandle& operator=(NativeHandle&& other) noexcept {
    if (this != &other) {
      reset();
      raw_ = std::exchange(other.raw_, kNone);
    }
    return *this;
  }
  NativeHandle(const NativeHandle&) = delete;
  NativeHandle& operator=(const NativeHandle&) = delete;
  ~NativeHandle() { reset(); }

  Raw get() const { return raw_; }
  bool valid() const { return raw_ != kNone; }
  // Closes it now and reports the outcome: false, with errno saying why,
  // when the system reports a failure (the handle is gone either way).
  // True for no handle.
  bool close() { return closeRaw(std::exchange(raw_, kNone)); }
  void reset() { (void)close(); }

 private:
  static bool closeRaw(Raw raw);

  Raw raw_ = kNone;
};
