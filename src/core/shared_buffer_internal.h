// The shared buffers' implementation classes, for their source and their tests, with two
// test switches: one that refuses chosen allocations, one that runs code around the event
// wait of the waiting operations.
#pragma once

#include <cstdint>

#include "platform/bb/qzbb.h"
#include "qzbase/shared_buffer.h"

struct qzLogger;
class SharedBufferManagerImpl;

class SharedBufferImpl final : public SharedBuffer {
 public:
  SharedBufferImpl(SharedBufferManagerImpl* manager, bool input, int rows, int columns);
  ~SharedBufferImpl();
  SharedBufferImpl(const SharedBufferImpl&) = delete;
  SharedBufferImpl& operator=(const SharedBufferImpl&) = delete;

  int getColumnCount() override { return columnCount_; }
  int getRowCapacity() override { return rowCapacity_; }
  int getRowCount() override { return writing_ ? position_ : rowCount_ - position_; }
  QzbDatavar* nextRow() override;
  void giveBack() override;
  bool prepare(bool forWriting) override;

 private:
  SharedBufferManagerImpl* manager_;
  qzLogger* logger_;
  bool input_;
  int rowCapacity_;
  int columnCount_;
  QzbDatavar* cells_ = nullptr;
  bool writing_ = false;
  int position_ = 0;
  int rowCount_ = 0;
};

// The three events on which threads wait.
enum class SharedBufferEvent { inputFreeOrOutputReady, outputFree, inputReady };

class SharedBufferManagerImpl final : public SharedBufferManager {
 public:
  SharedBufferManagerImpl(int inputCount, int inputRows, int inputColumns, int outputCount,
                          int outputRows, int outputColumns);
  SharedBufferManagerImpl(const SharedBufferManagerImpl&) = delete;
  SharedBufferManagerImpl& operator=(const SharedBufferManagerImpl&) = delete;

  // Creates the lock, the events and the pools; false when one cannot be had.
  bool setUp();

  SharedBuffer* getFreeInput() override;
  bool waitInputOrOutput(SharedBufferWaitCB* waitCB, SharedBuffer** freeInput,
                         SharedBuffer** readyOutput) override;
  SharedBuffer* waitFreeOutput(SharedBufferWaitCB* waitCB) override;
  SharedBuffer* waitReadyInput(SharedBufferWaitCB* waitCB) override;
  SharedBuffer* getReadyOutput() override;
  void getInputCounts(int* ready, int* free) override;
  void getOutputCounts(int* ready, int* free) override;
  void giveBack(SharedBuffer* buffer, bool input, bool consumed) override;
  void release() override;
  bool waitOutputIdle(SharedBufferWaitCB* waitCB) override;

  // Whether a waiter is registered on the event, read under the lock.
  bool isWaiting(SharedBufferEvent event);

 private:
  // The ready queue is a count plus a read index: the ready buffers are the readyCount
  // positions from readIndex on, in ring order.
  struct Pool {
    int readyCount = 0;
    int readIndex = 0;
    SharedBufferImpl** buffers = nullptr;
    unsigned char* freeFlags = nullptr;
  };
  struct Waiter {
    qzEventHandle event = 0;
    bool waiting = false;
  };

  ~SharedBufferManagerImpl() = default;
  bool createPool(Pool& pool, int& count, int rows, int columns, bool input, const char* name);
  static void destroyPool(Pool& pool, int count);
  static SharedBufferImpl* takeFree(Pool& pool, int count);
  static SharedBufferImpl* takeReady(Pool& pool, int count);
  static void getCounts(const Pool& pool, int count, int* ready, int* free);
  static void wake(Waiter& waiter);
  Waiter& waiterOf(SharedBufferEvent event);
  // The waiting loop: `attempt` runs under the lock and tells whether it had what is wanted.
  template <typename Attempt>
  bool waitFor(SharedBufferWaitCB* waitCB, Waiter& waiter, bool askAfterSignal, const char* what,
               Attempt attempt);

  qzLogger* logger_;
  int inputCount_;
  int inputRows_;
  int inputColumns_;
  int outputCount_;
  int outputRows_;
  int outputColumns_;
  qzLockHandle lock_ = 0;
  Pool input_;
  Pool output_;
  Waiter inputFreeOrOutputReady_;
  Waiter outputFree_;
  Waiter inputReady_;
};

// Test switch: while a filter is set, an allocation of the shared buffers fails when the
// filter returns true for it. `count` is the number of cells for `cells`, of buffers for
// `bufferArray` and `freeFlags`, and 1 for the others. Null removes the filter.
enum class SharedBufferAllocation { manager, bufferArray, buffer, freeFlags, cells };
using SharedBufferAllocationFilter = bool (*)(SharedBufferAllocation what, std::int64_t count);
void sharedBufferSetAllocationFilter(SharedBufferAllocationFilter filter);

// Test switch: while set, a waiting operation calls beforeWait after it has released the
// lock and before it waits on its event, and afterWait with whether the event was
// signalled. Null removes the hooks; the hooks object must outlive its use.
struct SharedBufferWaitHooks {
  void (*beforeWait)(void* context);
  void (*afterWait)(void* context, bool signalled);
  void* context;
};
void sharedBufferSetWaitHooks(const SharedBufferWaitHooks* hooks);
