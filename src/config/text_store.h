// Copies of texts kept until the store is cleared or destroyed, many to one allocation, so
// that holding the lines of a large file costs few allocations and freeing them little time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

class TextStore {
 public:
  // A copy of `text`, followed by a NUL. Throws std::bad_alloc.
  std::string_view keep(std::string_view text) {
    const std::size_t size = text.size() + 1;
    if (size > left_) {
      const std::size_t blockSize = std::max(size, kBlockSize);
      auto block = std::make_unique_for_overwrite<char[]>(blockSize);
      blocks_.push_back(std::move(block));
      next_ = blocks_.back().get();
      left_ = blockSize;
    }
    char* const copy = next_;
    if (!text.empty()) std::memcpy(copy, text.data(), text.size());  // an empty view may be null
    copy[text.size()] = '\0';
    next_ += size;
    left_ -= size;
    return {copy, text.size()};
  }
  void clear() {
    blocks_.clear();
    next_ = nullptr;
    left_ = 0;
  }

 private:
  // Below the C library's threshold for mapping an allocation of its own, so that blocks
  // come from (and go back to) the heap.
  static constexpr std::size_t kBlockSize = 64 * 1024;

  std::vector<std::unique_ptr<char[]>> blocks_;
  char* next_ = nullptr;
  std::size_t left_ = 0;
};
