/*
 * Exercises locks, events and atomic counters, the first two from real threads. A handle of 0
 * means that creation failed, so it is checked before the handle is used. The threads are joined
 * before the lock or event they use is destroyed.
 */
#include "platform/bb/qzbb.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

TEST(LockThreads, PlainLockSerialisesThreads) {
  const qzLockHandle lock = qzLockCreate(0, 0);
  ASSERT_NE(lock, 0u);
  // A plain long on purpose: only the lock keeps the 8 * 50000 = 400000 increments from
  // overwriting each other.
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 50000; ++i) {
        qzLockGet(lock, 1, 1);
        ++counter;
        qzLockRelease(lock);
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(counter, 8 * 50000);
  qzLockDestroy(lock);
}

TEST(LockThreads, SharedLockComesBackHeldAndAllowsReaders) {
  const qzLockHandle lock = qzLockCreate(1, 1);
  ASSERT_NE(lock, 0u);
  std::atomic<bool> readerIn{false};
  std::thread early([&] {
    qzLockGet(lock, 0, 1);
    readerIn = true;
    qzLockRelease(lock);
  });
  // Gives the thread time to reach the lock. If it starts late, readerIn is still false and the
  // check holds.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(readerIn) << "the creator holds the lock exclusively";
  qzLockRelease(lock);
  early.join();
  EXPECT_TRUE(readerIn);

  std::atomic<int> inside{0};
  std::atomic<int> most{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t)
    readers.emplace_back([&] {
      qzLockGet(lock, 0, 1);
      const int now = ++inside;
      int seen = most.load();
      // Raises most to now. A failed exchange reloads seen, so the loop also ends once another
      // reader has stored a value at least as high.
      while (now > seen && !most.compare_exchange_weak(seen, now)) {
      }
      // Staying inside for a while lets the four readers overlap.
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      --inside;
      qzLockRelease(lock);
    });
  for (std::thread& t : readers) t.join();
  EXPECT_GT(most.load(), 1) << "several shared holders at once";
  qzLockDestroy(lock);
}

TEST(EventThreads, PostWaitClearAndTimeout) {
  const qzEventHandle event = qzEventCreate(0);
  ASSERT_NE(event, 0u);
  int result = -1;
  EXPECT_NE(qzEventWait(1, &event, 1, 20, 0, &result), 0) << "times out when not posted";
  std::thread poster([event] { qzEventPost(event, 1); });
  // Zero means the event was posted, whether the post came before or during the wait.
  EXPECT_EQ(qzEventWait(1, &event, 1, 250, 0, &result), 0);
  poster.join();
  qzEventClear(event);
  EXPECT_NE(qzEventWait(1, &event, 1, 10, 0, &result), 0);
  qzEventDestroy(event);
}

TEST(Atoms, SubReturnsNewValue) {
  qzAtom atom;
  qzAtomInit(&atom, 1);
  qzAtomAdd(&atom);
  EXPECT_EQ(qzAtomGet(&atom), 2);
  EXPECT_EQ(qzAtomSub(&atom), 1);
  EXPECT_EQ(qzAtomSub(&atom), 0);
}

}  // namespace
