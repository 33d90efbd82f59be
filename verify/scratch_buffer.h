/* A byte buffer reused from one check to the next: it grows to the largest
   size asked and never shrinks, and its bytes are not initialised beyond
   those grow() keeps. */
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

class ScratchBuffer {
 public:
  /* At least `size` writable bytes; earlier contents are not kept. */
  uint8_t* reserve(size_t size) {
    if (size > capacity_ || !data_) {
      data_.reset();
      capacity_ = size > 0 ? size : 1;
      data_.reset(new uint8_t[capacity_]);
    }
    return data_.get();
  }
  /* At least `size` writable bytes, the first `keep` of the earlier contents
     kept; grows at least twofold, so that growing piece by piece copies
     each byte a bounded number of times. */
  uint8_t* grow(size_t keep, size_t size) {
    if (size <= capacity_ && data_) return data_.get();
    const size_t capacity = std::max(size, capacity_ * 2);
    std::unique_ptr<uint8_t[]> grown(new uint8_t[capacity > 0 ? capacity : 1]);
    if (keep > 0) std::memcpy(grown.get(), data_.get(), keep);
    data_ = std::move(grown);
    capacity_ = capacity > 0 ? capacity : 1;
    return data_.get();
  }
  uint8_t* data() const { return data_.get(); }

 private:
  std::unique_ptr<uint8_t[]> data_;
  size_t capacity_ = 0;
};
