#include "qzbase/mempool.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "library_fixture.h"
#include "qzbase/string.h"

namespace {

using MemPoolTest = LibraryTest;
using MemPoolThreads = LibraryTest;

TEST_F(MemPoolTest, FreshPoolStatistics) {
  EXPECT_STREQ(QzbMemPool::getStats(),
               "Tiny: 0 Small 0 Med: 0 Large: 0 Unmanaged: 0 Total: 0 Frees: 0");
}

TEST_F(MemPoolTest, SizeClassBoundaries) {
  struct Case {
    unsigned int size;
    const char* stats;
  };
  const Case cases[] = {
      {0, "Tiny: 1 Small 0 Med: 0 Large: 0 Unmanaged: 0 Total: 1 Frees: 1"},
      {16, "Tiny: 2 Small 0 Med: 0 Large: 0 Unmanaged: 0 Total: 2 Frees: 2"},
      {17, "Tiny: 2 Small 1 Med: 0 Large: 0 Unmanaged: 0 Total: 3 Frees: 3"},
      {64, "Tiny: 2 Small 2 Med: 0 Large: 0 Unmanaged: 0 Total: 4 Frees: 4"},
      {65, "Tiny: 2 Small 2 Med: 1 Large: 0 Unmanaged: 0 Total: 5 Frees: 5"},
      {256, "Tiny: 2 Small 2 Med: 2 Large: 0 Unmanaged: 0 Total: 6 Frees: 6"},
      {257, "Tiny: 2 Small 2 Med: 2 Large: 1 Unmanaged: 0 Total: 7 Frees: 7"},
      {1024, "Tiny: 2 Small 2 Med: 2 Large: 2 Unmanaged: 0 Total: 8 Frees: 8"},
      // Heap blocks are not counted as frees.
      {1025, "Tiny: 2 Small 2 Med: 2 Large: 2 Unmanaged: 1 Total: 9 Frees: 8"},
  };
  for (const Case& c : cases) {
    void* block = nullptr;
    ASSERT_TRUE(QzbMemPool::getBytes(c.size, &block));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 8, 0u) << c.size;
    std::memset(block, 0xAB, c.size);
    QzbMemPool::freeBytes(block);
    EXPECT_STREQ(QzbMemPool::getStats(), c.stats) << c.size;
  }
}

TEST_F(MemPoolTest, RefillAfterFirstChunkAndLastInFirstOut) {
  std::vector<void*> blocks(1025);
  for (void*& block : blocks) ASSERT_TRUE(QzbMemPool::getBytes(16, &block));
  EXPECT_NE(blocks[1024], nullptr);
  // A fresh chunk is handed out from its end towards its start.
  EXPECT_EQ(static_cast<char*>(blocks[0]) - static_cast<char*>(blocks[1]), 16 + 8);
  void* again = nullptr;
  QzbMemPool::freeBytes(blocks[500]);
  ASSERT_TRUE(QzbMemPool::getBytes(10, &again));
  EXPECT_EQ(again, blocks[500]);
  for (void* block : blocks) QzbMemPool::freeBytes(block);
  QzbMemPool::freeBytes(nullptr);
}

TEST_F(MemPoolTest, InjectedFailureIsCleanAndCounted) {
  qzbMemPoolFailRequest(2);
  void* first = nullptr;
  void* second = reinterpret_cast<void*>(1);
  EXPECT_TRUE(QzbMemPool::getBytes(8, &first));
  EXPECT_FALSE(QzbMemPool::getBytes(8, &second));
  EXPECT_EQ(second, nullptr);
  QzbMemPool::freeBytes(first);
}

TEST_F(MemPoolThreads, BlocksCrossThreadsAndEndedThreadsGiveTheirsBack) {
  std::vector<void*> blocks(3000);
  std::thread producer([&blocks] {
    for (std::size_t i = 0; i < blocks.size(); ++i)
      ASSERT_TRUE(QzbMemPool::getBytes(static_cast<unsigned int>(i % 1100), &blocks[i]));
  });
  producer.join();
  std::thread consumer([&blocks] {
    for (void* block : blocks) QzbMemPool::freeBytes(block);
  });
  consumer.join();
  EXPECT_STREQ(QzbMemPool::getStats(),
               "Tiny: 51 Small 144 Med: 576 Large: 2079 Unmanaged: 150 Total: 3000 Frees: 2850");
  // Everything the ended threads held is back on the stacks and can be handed out again.
  std::vector<void*> again(3000);
  for (void*& block : again) ASSERT_TRUE(QzbMemPool::getBytes(300, &block));
  for (void* block : again) QzbMemPool::freeBytes(block);
}

TEST(MemPoolLifecycle, NoPoolOutsideInitialisation) {
  void* block = reinterpret_cast<void*>(1);
  EXPECT_FALSE(QzbMemPool::getBytes(10, &block));
  EXPECT_EQ(block, nullptr);
}

TEST(MemPoolLifecycle, NestedCreationKeepsThePool) {
  ASSERT_TRUE(qzbMemPoolCreate());
  ASSERT_TRUE(qzbMemPoolCreate());
  qzbMemPoolDestroy();
  void* block = nullptr;
  ASSERT_TRUE(QzbMemPool::getBytes(10, &block));
  QzbMemPool::freeBytes(block);
  qzbMemPoolDestroy();
  EXPECT_FALSE(QzbMemPool::getBytes(10, &block));
}

// A string outliving the library (a global destroyed after main returns) is released
// harmlessly, whether or not the library was started again in between.
void releaseAfterShutdown(bool restart) {
  const char* error = nullptr;
  ASSERT_EQ(qzbInitialize("/opt/qz/bin/qzbase_tests", &error), 0) << error;
  auto* late = new QzbString("outlives the library", false);
  auto* large = new QzbString(std::string(3000, 'x').c_str(), false);
  qzbShutdown();
  if (restart) {
    ASSERT_EQ(qzbInitialize("/opt/qz/bin/qzbase_tests", &error), 0) << error;
  }
  delete late;
  delete large;
  if (!restart) return;
  // The new pool is untouched by the old blocks.
  EXPECT_EQ(qzbMemPoolBlocksInUse(), 0);
  {
    QzbString fresh("fresh", false);
    EXPECT_STREQ(fresh.asCstr(), "fresh");
  }
  EXPECT_EQ(qzbMemPoolBlocksInUse(), 0);
  qzbShutdown();
}

TEST(MemPoolLifecycle, StringReleasedAfterShutdown) {
  releaseAfterShutdown(false);
}
TEST(MemPoolLifecycle, StringReleasedAfterShutdownAndRestart) {
  releaseAfterShutdown(true);
}

// A thread-local object destroyed after the thread's pool cache frees through the pool
// itself; no new cache is made for the ending thread (LeakSanitizer would report it).
TEST(MemPoolLifecycleThreads, ThreadLocalFreedAfterTheCacheEnded) {
  const char* error = nullptr;
  ASSERT_EQ(qzbInitialize("/opt/qz/bin/qzbase_tests", &error), 0) << error;
  struct Holder {
    void* block = nullptr;
    ~Holder() { QzbMemPool::freeBytes(block); }
  };
  std::thread worker([] {
    // Constructed before the thread's first pool request, so destroyed after its cache.
    thread_local Holder holder;
    ASSERT_TRUE(QzbMemPool::getBytes(40, &holder.block));
  });
  worker.join();
  EXPECT_EQ(qzbMemPoolBlocksInUse(), 0);
  qzbShutdown();
}

#if defined(QZB_ASAN)
TEST(MemPoolDeathTest, UseAfterFreeIsCaught) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        ASSERT_TRUE(qzbMemPoolCreate());
        void* block = nullptr;
        ASSERT_TRUE(QzbMemPool::getBytes(32, &block));
        QzbMemPool::freeBytes(block);
        static_cast<volatile char*>(block)[3] = 1;
      },
      "use-after-poison");
}
#endif

}  // namespace
