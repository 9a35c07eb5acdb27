// Shared buffers on one thread: pools and counts, rows in and out, ring order, the answers
// of the wait callback, give-backs between the test and the wait, memory shortage.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/log/qzlog.h"
#include "shared_buffer_fixture.h"
#include "test_support.h"

namespace {

// Fills `rows` rows: cell c of row r holds first + r * 10 + c.
void fill(SharedBuffer* buffer, int rows, int64 first) {
  for (int r = 0; r < rows; ++r) {
    QzbDatavar* row = buffer->nextRow();
    ASSERT_NE(row, nullptr) << "row " << r;
    for (int c = 0; c < buffer->getColumnCount(); ++c) row[c].assign(first + r * 10 + c);
  }
}

// The first cell of every row still to read.
std::vector<int64> firstCells(SharedBuffer* buffer) {
  std::vector<int64> values;
  while (QzbDatavar* row = buffer->nextRow()) values.push_back(row[0].asInt64(nullptr));
  return values;
}

std::pair<int, int> inputCounts(const ManagerPtr& manager) {
  int ready = -1;
  int free = -1;
  manager->getInputCounts(&ready, &free);
  return {ready, free};
}

std::pair<int, int> outputCounts(const ManagerPtr& manager) {
  int ready = -1;
  int free = -1;
  manager->getOutputCounts(&ready, &free);
  return {ready, free};
}

using Counts = std::pair<int, int>;

TEST_F(SharedBufferTest, TwoInputBuffersAndNoOutputPool) {
  ManagerPtr manager = makeManager(2, 4, 2, 0, 0, 0);
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(inputCounts(manager), Counts(0, 2));
  SharedBuffer* first = manager->getFreeInput();
  SharedBuffer* second = manager->getFreeInput();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(manager->getFreeInput(), nullptr);
  EXPECT_EQ(first->getRowCapacity(), 4);
  EXPECT_EQ(first->getColumnCount(), 2);

  fill(first, 1, 0);
  first->giveBack();
  EXPECT_EQ(inputCounts(manager), Counts(1, 0));

  EXPECT_EQ(manager->waitReadyInput(nullptr), first);
  EXPECT_EQ(inputCounts(manager), Counts(0, 0));
  first->giveBack();
  EXPECT_EQ(inputCounts(manager), Counts(0, 1));
  EXPECT_EQ(outputCounts(manager), Counts(0, 0));
  EXPECT_EQ(manager->getReadyOutput(), nullptr);
  second->giveBack();
}

TEST_F(SharedBufferTest, ReadingGivesExactlyTheRowsWritten) {
  for (int written : {0, 2, 3}) {
    SCOPED_TRACE(written);
    ManagerPtr manager = makeManager(1, 3, 2, 0, 0, 0);
    SharedBuffer* buffer = manager->getFreeInput();
    ASSERT_NE(buffer, nullptr);
    fill(buffer, written, 100);
    EXPECT_EQ(buffer->getRowCount(), written);
    if (written == 3) {
      EXPECT_EQ(buffer->nextRow(), nullptr);
    }
    buffer->giveBack();

    ASSERT_EQ(manager->waitReadyInput(nullptr), buffer);
    EXPECT_EQ(buffer->getRowCount(), written);
    std::vector<int64> expected;
    for (int r = 0; r < written; ++r) expected.push_back(100 + r * 10);
    EXPECT_EQ(firstCells(buffer), expected);
    EXPECT_EQ(buffer->getRowCount(), 0);
    EXPECT_EQ(buffer->nextRow(), nullptr);
    buffer->giveBack();
  }
}

TEST_F(SharedBufferTest, RowsComeOutInTheOrderTheyWereFilledAcrossWraps) {
  ManagerPtr manager = makeManager(3, 1, 1, 3, 1, 1);
  int64 written = 0;
  int64 read = 0;
  // Two buffers filled, one read, round after round, so that the read index wraps.
  for (int round = 0; round < 7; ++round) {
    for (int i = 0; i < 2; ++i) {
      SharedBuffer* buffer = manager->getFreeInput();
      if (buffer == nullptr) break;
      fill(buffer, 1, written++);
      buffer->giveBack();
    }
    SharedBuffer* buffer = manager->waitReadyInput(nullptr);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(firstCells(buffer), std::vector<int64>{read++});
    buffer->giveBack();
  }
  // The output pool keeps its own order.
  for (int64 value : {7, 8}) {
    SharedBuffer* buffer = manager->waitFreeOutput(nullptr);
    ASSERT_NE(buffer, nullptr);
    fill(buffer, 1, value);
    buffer->giveBack();
  }
  EXPECT_EQ(outputCounts(manager), Counts(2, 1));
  for (int64 value : {7, 8}) {
    SharedBuffer* buffer = manager->getReadyOutput();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(firstCells(buffer), std::vector<int64>{value});
    buffer->giveBack();
  }
  EXPECT_EQ(manager->getReadyOutput(), nullptr);
}

// A reader that holds two buffers and gives back the later one first: the buffer filled
// next still comes out after those filled before it, and a buffer still held is never
// handed out again.
TEST_F(SharedBufferTest, ReadBuffersGivenBackOutOfOrderKeepTheQueue) {
  ManagerPtr manager = makeManager(3, 1, 1, 0, 0, 0);
  for (int64 value : {1, 2}) {
    SharedBuffer* buffer = manager->getFreeInput();
    fill(buffer, 1, value);
    buffer->giveBack();
  }
  SharedBuffer* heldFirst = manager->waitReadyInput(nullptr);
  SharedBuffer* heldSecond = manager->waitReadyInput(nullptr);
  ASSERT_NE(heldSecond, nullptr);

  SharedBuffer* third = manager->getFreeInput();
  fill(third, 1, 3);
  third->giveBack();
  heldSecond->giveBack();
  SharedBuffer* fourth = manager->getFreeInput();
  ASSERT_EQ(fourth, heldSecond);
  fill(fourth, 1, 4);
  fourth->giveBack();
  EXPECT_EQ(inputCounts(manager), Counts(2, 0));

  for (int64 value : {3, 4}) {
    SharedBuffer* buffer = manager->waitReadyInput(nullptr);
    ASSERT_NE(buffer, heldFirst);
    EXPECT_EQ(firstCells(buffer), std::vector<int64>{value});
    buffer->giveBack();
  }
  heldFirst->giveBack();
  EXPECT_EQ(inputCounts(manager), Counts(0, 3));
}

// One input and one output buffer, both lent out, so that every wait finds nothing.
class SharedBufferWaitTest : public SharedBufferTest {
 protected:
  void SetUp() override {
    SharedBufferTest::SetUp();
    lendBoth();
  }
  void TearDown() override {
    manager.reset();
    SharedBufferTest::TearDown();
  }

  // A new manager whose two buffers are lent out for writing.
  void lendBoth() {
    manager = makeManager(1, 2, 1, 1, 2, 1);
    ASSERT_NE(manager, nullptr);
    input = manager->getFreeInput();
    output = manager->waitFreeOutput(nullptr);
    ASSERT_NE(input, nullptr);
    ASSERT_NE(output, nullptr);
  }

  // Runs the waiting operation by name; true when it had what it waited for.
  bool wait(const std::string& operation, SharedBufferWaitCB* callback) {
    if (operation == "waitReadyInput") return manager->waitReadyInput(callback) != nullptr;
    if (operation == "waitFreeOutput") return manager->waitFreeOutput(callback) != nullptr;
    if (operation == "waitOutputIdle") return manager->waitOutputIdle(callback);
    SharedBuffer* freeInput = nullptr;
    SharedBuffer* readyOutput = nullptr;
    if (operation == "waitInputOrOutput(input)")
      return manager->waitInputOrOutput(callback, &freeInput, nullptr);
    return manager->waitInputOrOutput(callback, nullptr, &readyOutput);
  }

  static SharedBufferEvent eventOf(const std::string& operation) {
    if (operation == "waitReadyInput") return SharedBufferEvent::inputReady;
    if (operation == "waitFreeOutput" || operation == "waitOutputIdle")
      return SharedBufferEvent::outputFree;
    return SharedBufferEvent::inputFreeOrOutputReady;
  }

  ManagerPtr manager;
  SharedBuffer* input = nullptr;
  SharedBuffer* output = nullptr;
};

const char* const kWaits[] = {"waitReadyInput", "waitFreeOutput", "waitOutputIdle",
                              "waitInputOrOutput(input)", "waitInputOrOutput(output)"};

TEST_F(SharedBufferWaitTest, CallbackAnswersStopTheWait) {
  for (const char* operation : kWaits) {
    for (unsigned char answer : {1, 2}) {
      SCOPED_TRACE(std::string(operation) + " answer " + std::to_string(answer));
      ScriptedCB callback({answer});
      EXPECT_FALSE(wait(operation, &callback));
      EXPECT_EQ(callback.calls, 1u);
      // 1 withdraws the waiter; any other stop leaves it registered.
      EXPECT_EQ(implOf(manager)->isWaiting(eventOf(operation)), answer != 1);
    }
  }
}

TEST_F(SharedBufferWaitTest, CallbackIsAskedAfterEveryTimeOut) {
  ScriptedCB callback({0, 0, 1});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(manager->waitReadyInput(&callback), nullptr);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(callback.calls, 3u);
  EXPECT_GE(waited, std::chrono::milliseconds(3 * 250 - 10));
}

TEST_F(SharedBufferWaitTest, WaitInputOrOutputWithoutOutParametersReturnsAtOnce) {
  ScriptedCB callback({0});
  EXPECT_FALSE(manager->waitInputOrOutput(&callback, nullptr, nullptr));
  EXPECT_EQ(callback.calls, 0u);
}

// The give-back that each wait needs, made after the wait found nothing and released the
// lock, but before it waits: the wait must see the signal and not run into its time-out.
TEST_F(SharedBufferWaitTest, GiveBackBetweenTestAndWaitEndsTheWait) {
  struct Recorder {
    std::function<void()> giveBack;
    int waits = 0;
    std::vector<bool> signalled;
  };
  const SharedBufferWaitHooks hooks = {
      [](void* context) {
        auto* recorder = static_cast<Recorder*>(context);
        if (recorder->waits++ == 0) recorder->giveBack();
      },
      [](void* context, bool signalled) {
        static_cast<Recorder*>(context)->signalled.push_back(signalled);
      },
      nullptr};
  for (const char* operation : kWaits) {
    SCOPED_TRACE(operation);
    lendBoth();
    const std::string name = operation;
    Recorder recorder;
    if (name == "waitReadyInput") {
      recorder.giveBack = [this] { input->giveBack(); };  // filled: input ready
    } else if (name == "waitInputOrOutput(output)") {
      recorder.giveBack = [this] { output->giveBack(); };  // filled: output ready
    } else if (name == "waitInputOrOutput(input)") {
      // Consumed: the buffer is filled and taken for reading first.
      input->giveBack();
      ASSERT_EQ(manager->waitReadyInput(nullptr), input);
      recorder.giveBack = [this] { input->giveBack(); };
    } else {
      output->giveBack();
      ASSERT_EQ(manager->getReadyOutput(), output);
      recorder.giveBack = [this] { output->giveBack(); };
    }
    SharedBufferWaitHooks withContext = hooks;
    withContext.context = &recorder;
    sharedBufferSetWaitHooks(&withContext);
    ScriptedCB callback({0, 1});
    EXPECT_TRUE(wait(name, &callback));
    sharedBufferSetWaitHooks(nullptr);
    EXPECT_EQ(recorder.signalled, std::vector<bool>{true});
    // Waits that ask only after a time-out do not ask at all; the others ask once.
    const bool asksAfterSignal = name == "waitReadyInput" || name == "waitFreeOutput";
    EXPECT_EQ(callback.calls, asksAfterSignal ? 1u : 0u);
  }
}

TEST_F(SharedBufferTest, WaitOutputIdleWhenNoOutputIsLentOrReady) {
  ManagerPtr manager = makeManager(1, 1, 1, 2, 1, 1);
  ScriptedCB callback({1});
  EXPECT_TRUE(manager->waitOutputIdle(&callback));
  SharedBuffer* buffer = manager->waitFreeOutput(nullptr);
  fill(buffer, 1, 0);
  buffer->giveBack();
  EXPECT_FALSE(manager->waitOutputIdle(&callback));  // ready is not idle
  ASSERT_EQ(manager->getReadyOutput(), buffer);
  buffer->giveBack();
  EXPECT_TRUE(manager->waitOutputIdle(&callback));
  EXPECT_EQ(callback.calls, 1u);

  ManagerPtr noOutput = makeManager(1, 1, 1, 0, 0, 0);
  EXPECT_TRUE(noOutput->waitOutputIdle(&callback));
}

TEST_F(SharedBufferTest, WaitInputOrOutputHandsOutWhatCanBeHad) {
  ManagerPtr manager = makeManager(1, 1, 1, 1, 1, 1);
  SharedBuffer* output = manager->waitFreeOutput(nullptr);
  fill(output, 1, 5);
  output->giveBack();
  SharedBuffer* freeInput = output;
  SharedBuffer* readyOutput = output;
  ASSERT_TRUE(manager->waitInputOrOutput(nullptr, &freeInput, &readyOutput));
  ASSERT_NE(freeInput, nullptr);
  EXPECT_EQ(readyOutput, output);
  EXPECT_EQ(firstCells(readyOutput), std::vector<int64>{5});

  // Only what can be had: the input is lent out, the output is free again.
  readyOutput->giveBack();
  output = manager->waitFreeOutput(nullptr);
  fill(output, 1, 6);
  output->giveBack();
  SharedBuffer* input = freeInput;
  ASSERT_TRUE(manager->waitInputOrOutput(nullptr, &freeInput, &readyOutput));
  EXPECT_EQ(freeInput, nullptr);
  EXPECT_EQ(readyOutput, output);
  readyOutput->giveBack();
  input->giveBack();
}

// --- Memory shortage ---

std::atomic<std::int64_t> cellLimit{0};
bool cellsAboveLimit(SharedBufferAllocation what, std::int64_t count) {
  return what == SharedBufferAllocation::cells && count > cellLimit.load();
}

TEST_F(SharedBufferTest, CapacityIsDividedByFourUntilTheCellsFit) {
  struct Case {
    int rows;
    int columns;
    std::int64_t limit;
    int capacity;  // 0: no row fits
  };
  const Case cases[] = {
      {100, 8, 800, 100}, {100, 8, 799, 25}, {100, 8, 199, 6}, {100, 8, 48, 6},
      {100, 8, 47, 1},    {100, 0, 30, 25},  {100, 8, 7, 0},
  };
  sharedBufferSetAllocationFilter(cellsAboveLimit);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.columns) + " limit " +
                 std::to_string(c.limit));
    cellLimit = c.limit;
    ManagerPtr manager = makeManager(1, c.rows, c.columns, 0, 0, 0);
    ASSERT_NE(manager, nullptr);
    SharedBuffer* buffer = manager->getFreeInput();
    if (c.capacity == 0) {
      EXPECT_EQ(buffer, nullptr);
      EXPECT_EQ(inputCounts(manager), Counts(0, 1));
      // The buffer is left as it was: with memory back it gets its full capacity.
      cellLimit = INT64_MAX;
      buffer = manager->getFreeInput();
      ASSERT_NE(buffer, nullptr);
      EXPECT_EQ(buffer->getRowCapacity(), c.rows);
      buffer->giveBack();
      continue;
    }
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->getRowCapacity(), c.capacity);
    fill(buffer, c.capacity, 0);
    EXPECT_EQ(buffer->nextRow(), nullptr);
    buffer->giveBack();
  }
}

std::atomic<int> allocationsLeft{0};
std::atomic<SharedBufferAllocation> failingKind{SharedBufferAllocation::manager};
bool nthOfKindFails(SharedBufferAllocation what, std::int64_t) {
  return what == failingKind.load() && --allocationsLeft == 0;
}

TEST_F(SharedBufferTest, CreationUnderMemoryShortage) {
  using A = SharedBufferAllocation;
  struct Case {
    A kind;
    int failingAllocation;
    int inputBuffers;  // -1: creation fails
    int outputBuffers;
  };
  // Two input buffers and three output buffers are asked for.
  const Case cases[] = {
      {A::manager, 1, -1, 0}, {A::bufferArray, 1, -1, 0}, {A::bufferArray, 2, -1, 0},
      {A::buffer, 1, -1, 0},  {A::buffer, 2, 1, 3},       {A::buffer, 3, -1, 0},
      {A::buffer, 5, 2, 2},   {A::freeFlags, 1, -1, 0},   {A::freeFlags, 2, -1, 0},
  };
  sharedBufferSetAllocationFilter(nthOfKindFails);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.kind)) + " #" +
                 std::to_string(c.failingAllocation));
    failingKind = c.kind;
    allocationsLeft = c.failingAllocation;
    ManagerPtr manager = makeManager(2, 1, 1, 3, 1, 1);
    if (c.inputBuffers < 0) {
      EXPECT_EQ(manager, nullptr);
      continue;
    }
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(inputCounts(manager), Counts(0, c.inputBuffers));
    EXPECT_EQ(outputCounts(manager), Counts(0, c.outputBuffers));
    // The lowered count is the pool's size: every buffer can go round.
    std::vector<SharedBuffer*> taken;
    while (SharedBuffer* buffer = manager->getFreeInput()) taken.push_back(buffer);
    EXPECT_EQ(taken.size(), static_cast<std::size_t>(c.inputBuffers));
    for (SharedBuffer* buffer : taken) buffer->giveBack();
    EXPECT_EQ(inputCounts(manager), Counts(c.inputBuffers, 0));
  }
}

TEST_F(SharedBufferTest, NegativeSizes) {
  EXPECT_EQ(makeManager(1, -1, 1, 0, 0, 0), nullptr);
  EXPECT_EQ(makeManager(0, 0, 0, 1, 1, -1), nullptr);
  // A pool of no buffers takes no notice of its sizes.
  ManagerPtr manager = makeManager(-3, -1, -1, 0, -5, -5);
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->getFreeInput(), nullptr);
  EXPECT_EQ(inputCounts(manager), Counts(0, 0));
  EXPECT_TRUE(manager->waitOutputIdle(nullptr));
}

TEST_F(SharedBufferTest, CapacityShortageIsLoggedAsAWarningOfTheBufferLogger) {
  const ScratchDirectory directory;
  const std::string config = directory.file("log.properties");
  const std::string log = directory.file("log.txt");
  putFile(config, fileLogging(log, "%p|%c|%m%n", "log4j.rootLogger=WARN, file\n"));
  ASSERT_EQ(qzlogConfigure(config.c_str()), 0);
  sharedBufferSetAllocationFilter(cellsAboveLimit);
  cellLimit = 10;
  {
    ManagerPtr manager = makeManager(1, 16, 1, 0, 0, 0);
    SharedBuffer* buffer = manager->getFreeInput();
    ASSERT_NE(buffer, nullptr);
    buffer->giveBack();
  }
  EXPECT_EQ(qzlogConfigure(nullptr), 0);
  EXPECT_EQ(takeFile(log),
            "WARN|QZ.QZWSVC.SharedBuffer.Buffer|Buffer of 1 columns holds 4 rows instead of 16 "
            "for lack of memory\n");
}

}  // namespace
