// Measuring texts from several threads while the heap takes back the memory beside them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "platform/chr/uchar.h"

namespace {

// The measuring pass reads whole aligned blocks beyond the terminator on purpose. Texts that
// fill heap blocks whose neighbours were freed make those reads touch freed memory, which no
// sanitizer may report: a real report must not be buried among them.
TEST(UcharMeasureThreads, TextsBesideFreedMemory) {
  constexpr int blocksPerSize = 16;
  for (const int width : {128, 256}) {
    np_uchar_scan_width(width);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&wrong, mixed = t % 2 == 1] {
        for (int size = 17; size < 400; size += 7) {
          std::vector<std::unique_ptr<char[]>> blocks;
          for (int i = 0; i < blocksPerSize; ++i) blocks.emplace_back(new char[size]);
          for (int i = 1; i < blocksPerSize; i += 2) blocks[i].reset();
          for (int i = 0; i < blocksPerSize; i += 2) {
            char* const text = blocks[i].get();
            std::memset(text, 'a', static_cast<std::size_t>(size - 1));
            text[size - 1] = '\0';
            // A two-byte character sends the pass through the block-by-block counting.
            if (mixed) std::memcpy(text + size / 2, "\xC3\xA9", 2);
            int bytes = 0;
            const int characters = np_uchar_measure(text, &bytes);
            if (characters != (mixed ? size - 2 : size - 1) || bytes != size - 1) ++wrong;
          }
        }
      });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0) << "scan width " << width;
  }
  np_uchar_scan_width(256);
}

}  // namespace
