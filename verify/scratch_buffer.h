/* A byte buffer reused from one check to the next: it grows to the largest
   size asked and never shrinks, and its bytes are not initialised. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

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
  uint8_t* data() const { return data_.get(); }

 private:
  std::unique_ptr<uint8_t[]> data_;
  size_t capacity_ = 0;
};
