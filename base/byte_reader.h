// SPDX-License-Identifier: MIT
// Bounded decoding of little-endian binary records. A ByteReader is a view of
// [p, limit) taken from its front: each get consumes its bytes and returns
// true, or returns false and leaves the view as it was when fewer bytes
// remain. A Record is a fixed-size record taken whole off a reader; its
// fields, named by their offset and width (LeField), are checked to lie
// inside it when the program is compiled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "base/little_endian.h"

class ByteReader {
 public:
  ByteReader() = default;
  ByteReader(const uint8_t* p, const uint8_t* limit) : p_(p), limit_(limit) {}

  const uint8_t* data() const { return p_; }
  size_t size() const { return static_cast<size_t>(limit_ - p_); }
  bool empty() const { return p_ == limit_; }

  bool getLe16(uint16_t* value) { return get(value, &readLe16); }
  bool getLe32(uint32_t* value) { return get(value, &readLe32); }
  bool getLe64(uint64_t* value) { return get(value, &readLe64); }

  // Takes the first `n` bytes off as a reader of their own.
  bool getBytes(size_t n, ByteReader* out) {
    if (size() < n) return false;
    *out = ByteReader(p_, p_ + n);
    p_ += n;
    return true;
  }

  bool skip(size_t n) {
    ByteReader skipped;
    return getBytes(n, &skipped);
  }

 private:
  template <typename T>
  bool get(T* value, T (*read)(const uint8_t*)) {
    if (size() < sizeof(T)) return false;
    *value = read(p_);
    p_ += sizeof(T);
    return true;
  }

  const uint8_t* p_ = nullptr;
  const uint8_t* limit_ = nullptr;
};

// A little-endian field of `T` at `Offset` bytes into its record.
template <size_t Offset, typename T>
struct LeField {
  static_assert(std::is_same_v<T, uint16_t> || std::is_same_v<T, uint32_t> ||
                std::is_same_v<T, uint64_t>);
  static constexpr size_t kOffset = Offset;
  using Type = T;
};

// A record of `Layout::kSize` bytes whose fields are `Layout`'s LeFields.
template <typename Layout>
class Record {
 public:
  // Takes the record off the front of `from`; false when fewer bytes remain.
  bool getFrom(ByteReader* from) {
    ByteReader bytes;
    if (!from->getBytes(Layout::kSize, &bytes)) return false;
    p_ = bytes.data();
    return true;
  }

  template <size_t Offset, typename T>
  T get(LeField<Offset, T>) const {
    static_assert(Offset + sizeof(T) <= Layout::kSize, "field lies outside its record");
    if constexpr (sizeof(T) == 2) {
      return readLe16(p_ + Offset);
    } else if constexpr (sizeof(T) == 4) {
      return readLe32(p_ + Offset);
    } else {
      return readLe64(p_ + Offset);
    }
  }

 private:
  const uint8_t* p_ = nullptr;
};
