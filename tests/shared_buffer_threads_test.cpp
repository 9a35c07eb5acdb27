// Shared buffers between threads: rows through both pools in order, and a waiting thread
// stopped by its callback.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "shared_buffer_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

// Stops the wait once `abandon` is set or a minute has passed, so that a fault ends the
// test instead of hanging it.
class AbandonCB : public SharedBufferWaitCB {
 public:
  explicit AbandonCB(const std::atomic<bool>& abandon) : abandon_(abandon) {}
  unsigned char check() override {
    return abandon_.load() || Clock::now() > deadline_ ? stop : goOn;
  }

 private:
  const std::atomic<bool>& abandon_;
  const Clock::time_point deadline_ = Clock::now() + std::chrono::minutes(1);
};

std::string rowText(int64 row) {
  return "row " + std::to_string(row);
}

class SharedBufferThreads : public SharedBufferTest {};

// The main thread fills input buffers with 1 to 5 rows and reads the output; a worker moves
// each input buffer's rows into an output buffer, sharing the variants it copies.
TEST_F(SharedBufferThreads, HundredThousandRowsPassBothPoolsInOrder) {
  constexpr int64 kRows = 100000;
  ManagerPtr manager = makeManager(3, 5, 3, 2, 8, 3);
  ASSERT_NE(manager, nullptr);
  std::atomic<bool> abandon{false};

  std::thread worker([&] {
    AbandonCB callback(abandon);
    for (int64 moved = 0; moved < kRows;) {
      SharedBuffer* input = manager->waitReadyInput(&callback);
      if (input == nullptr) return;
      SharedBuffer* output = manager->waitFreeOutput(&callback);
      if (output == nullptr) return;
      while (QzbDatavar* source = input->nextRow()) {
        QzbDatavar* target = output->nextRow();
        target[0] = source[0];
        target[1] = source[1];
        target[2].assign(source[0].asInt64(nullptr) * 2);
        ++moved;
      }
      input->giveBack();
      output->giveBack();
    }
  });

  AbandonCB callback(abandon);
  int64 produced = 0;
  int64 consumed = 0;
  int64 firstWrong = -1;
  while (consumed < kRows && firstWrong < 0) {
    SharedBuffer* freeInput = nullptr;
    SharedBuffer* readyOutput = nullptr;
    if (!manager->waitInputOrOutput(&callback, produced < kRows ? &freeInput : nullptr,
                                    &readyOutput))
      break;
    if (freeInput != nullptr) {
      const int64 rows = std::min<int64>(1 + produced % 5, kRows - produced);
      for (int64 r = 0; r < rows; ++r, ++produced) {
        QzbDatavar* row = freeInput->nextRow();
        row[0].assign(produced);
        row[1].assign(rowText(produced).c_str());
        row[2].assign(produced % 3 == 0);
      }
      freeInput->giveBack();
    }
    if (readyOutput != nullptr) {
      for (; QzbDatavar* row = readyOutput->nextRow(); ++consumed) {
        if (row[0].asInt64(nullptr) != consumed ||
            std::strcmp(row[1].asString().asCstr(), rowText(consumed).c_str()) != 0 ||
            row[2].asInt64(nullptr) != 2 * consumed) {
          firstWrong = consumed;
          break;
        }
      }
      readyOutput->giveBack();
    }
  }
  abandon = consumed < kRows;
  worker.join();
  EXPECT_EQ(firstWrong, -1);
  EXPECT_EQ(consumed, kRows);
  EXPECT_TRUE(manager->waitOutputIdle(&callback));
  int ready = -1;
  int free = -1;
  manager->getInputCounts(&ready, &free);
  EXPECT_EQ(ready, 0);
  EXPECT_EQ(free, 3);
}

TEST_F(SharedBufferThreads, WaitingThreadIsStoppedByItsCallback) {
  ManagerPtr manager = makeManager(1, 1, 1, 0, 0, 0);
  ASSERT_NE(manager, nullptr);
  std::atomic<bool> stop{false};
  AbandonCB callback(stop);
  SharedBuffer* taken = manager->getFreeInput();
  std::atomic<bool> returned{false};
  SharedBuffer* got = taken;
  std::thread waiter([&] {
    got = manager->waitReadyInput(&callback);
    returned = true;
  });
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(30);
  while (!implOf(manager)->isWaiting(SharedBufferEvent::inputReady) && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_FALSE(returned.load());
  stop = true;
  waiter.join();
  EXPECT_EQ(got, nullptr);
  EXPECT_FALSE(implOf(manager)->isWaiting(SharedBufferEvent::inputReady));
  taken->giveBack();
}

}  // namespace
