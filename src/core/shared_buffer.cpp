// Shared buffers: the buffers, the manager's pools and its waiting operations.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "platform/bb/lock_hold.h"
#include "platform/log/qzlog.h"
#include "src/core/shared_buffer_internal.h"

namespace {

constexpr const char* kSource = "src/shared_buffer";
constexpr int kWaitMilliseconds = 250;

std::atomic<SharedBufferAllocationFilter> allocationFilter{nullptr};
std::atomic<const SharedBufferWaitHooks*> waitHooks{nullptr};

bool refused(SharedBufferAllocation what, std::int64_t count) {
  const SharedBufferAllocationFilter filter = allocationFilter.load(std::memory_order_acquire);
  return filter != nullptr && filter(what, count);
}

template <typename T, typename... Arguments>
T* make(SharedBufferAllocation what, Arguments&&... arguments) {
  if (refused(what, 1)) return nullptr;
  return new (std::nothrow) T(std::forward<Arguments>(arguments)...);
}

// `count` value-initialised elements, or null.
template <typename T>
T* makeArray(SharedBufferAllocation what, std::int64_t count) {
  if (count <= 0 || static_cast<std::uint64_t>(count) > PTRDIFF_MAX / sizeof(T) ||
      refused(what, count))
    return nullptr;
  return new (std::nothrow) T[static_cast<std::size_t>(count)]();
}

int atLeastZero(int count) {
  return count > 0 ? count : 0;
}

}  // namespace

void sharedBufferSetAllocationFilter(SharedBufferAllocationFilter filter) {
  allocationFilter.store(filter, std::memory_order_release);
}

void sharedBufferSetWaitHooks(const SharedBufferWaitHooks* hooks) {
  waitHooks.store(hooks, std::memory_order_release);
}

// --- SharedBufferImpl ---

SharedBufferImpl::SharedBufferImpl(SharedBufferManagerImpl* manager, bool input, int rows,
                                   int columns)
    : manager_(manager),
      logger_(qzlogGetLogger("QZ.QZWSVC.SharedBuffer.Buffer")),
      input_(input),
      rowCapacity_(rows),
      columnCount_(columns) {}

SharedBufferImpl::~SharedBufferImpl() {
  delete[] cells_;
}

bool SharedBufferImpl::prepare(bool forWriting) {
  if (cells_ == nullptr && rowCapacity_ > 0) {
    // A buffer without columns still gives each row one cell.
    const std::int64_t width = columnCount_ > 0 ? columnCount_ : 1;
    int capacity = rowCapacity_;
    while (capacity > 0 && (cells_ = makeArray<QzbDatavar>(SharedBufferAllocation::cells,
                                                           capacity * width)) == nullptr)
      capacity /= 4;
    if (cells_ == nullptr) {
      qzlogWrite(logger_, QZLOG_INFO, kSource, __LINE__,
                 "No memory for the cells of a buffer of %d columns", columnCount_);
      return false;
    }
    if (capacity != rowCapacity_)
      qzlogWrite(logger_, QZLOG_WARN, kSource, __LINE__,
                 "Buffer of %d columns holds %d rows instead of %d for lack of memory",
                 columnCount_, capacity, rowCapacity_);
    rowCapacity_ = capacity;
  }
  if (forWriting) {
    writing_ = true;
    rowCount_ = 0;
  }
  position_ = 0;
  return true;
}

QzbDatavar* SharedBufferImpl::nextRow() {
  const int limit = writing_ ? rowCapacity_ : rowCount_;
  if (position_ >= limit) return nullptr;
  QzbDatavar* const row = cells_ + static_cast<std::int64_t>(columnCount_) * position_;
  ++position_;
  return row;
}

void SharedBufferImpl::giveBack() {
  bool consumed = true;
  if (writing_) {
    rowCount_ = position_;
    writing_ = false;
    consumed = false;
  }
  manager_->giveBack(this, input_, consumed);
}

// --- SharedBufferManagerImpl: creation and destruction ---

SharedBufferManagerImpl::SharedBufferManagerImpl(int inputCount, int inputRows, int inputColumns,
                                                 int outputCount, int outputRows, int outputColumns)
    : logger_(qzlogGetLogger("QZ.QZWSVC.SharedBuffer.Manager")),
      inputCount_(atLeastZero(inputCount)),
      inputRows_(inputRows),
      inputColumns_(inputColumns),
      outputCount_(atLeastZero(outputCount)),
      outputRows_(outputRows),
      outputColumns_(outputColumns) {}

bool SharedBufferManagerImpl::setUp() {
  lock_ = qzLockCreate(0, 0);
  if (lock_ == 0) return false;
  for (Waiter* waiter : {&inputFreeOrOutputReady_, &outputFree_, &inputReady_}) {
    waiter->event = qzEventCreate(0);
    if (waiter->event == 0) return false;
  }
  return createPool(input_, inputCount_, inputRows_, inputColumns_, true, "input") &&
         createPool(output_, outputCount_, outputRows_, outputColumns_, false, "output");
}

bool SharedBufferManagerImpl::createPool(Pool& pool, int& count, int rows, int columns, bool input,
                                         const char* name) {
  if (count == 0) return true;
  pool.buffers = makeArray<SharedBufferImpl*>(SharedBufferAllocation::bufferArray, count);
  if (pool.buffers == nullptr) return false;
  int made = 0;
  while (made < count) {
    SharedBufferImpl* const buffer =
        make<SharedBufferImpl>(SharedBufferAllocation::buffer, this, input, rows, columns);
    if (buffer == nullptr) break;
    pool.buffers[made++] = buffer;
  }
  if (made == 0) return false;
  if (made < count) {
    qzlogWrite(logger_, QZLOG_WARN, kSource, __LINE__,
               "The %s pool holds %d buffers instead of %d for lack of memory", name, made, count);
    count = made;
  }
  pool.freeFlags = makeArray<unsigned char>(SharedBufferAllocation::freeFlags, count);
  if (pool.freeFlags == nullptr) return false;
  std::memset(pool.freeFlags, 1, static_cast<std::size_t>(count));
  return true;
}

void SharedBufferManagerImpl::destroyPool(Pool& pool, int count) {
  if (pool.buffers != nullptr)
    for (int index = 0; index < count; ++index) delete pool.buffers[index];
  delete[] pool.buffers;
  delete[] pool.freeFlags;
  pool = Pool();
}

void SharedBufferManagerImpl::release() {
  if (lock_ != 0) {
    destroyPool(input_, inputCount_);
    destroyPool(output_, outputCount_);
    for (Waiter* waiter : {&inputFreeOrOutputReady_, &outputFree_, &inputReady_})
      if (waiter->event != 0) qzEventDestroy(waiter->event);
    qzLockDestroy(lock_);
  }
  delete this;
}

SharedBufferManager* ssSharedBufferManager(int inputCount, int inputRows, int inputColumns,
                                           int outputCount, int outputRows, int outputColumns) {
  if ((inputCount > 0 && (inputRows < 0 || inputColumns < 0)) ||
      (outputCount > 0 && (outputRows < 0 || outputColumns < 0))) {
    qzlogWrite(qzlogGetLogger("QZ.QZWSVC.SharedBuffer.Manager"), QZLOG_INFO, kSource, __LINE__,
               "Negative row or column count for a shared buffer pool");
    return nullptr;
  }
  SharedBufferManagerImpl* const manager =
      make<SharedBufferManagerImpl>(SharedBufferAllocation::manager, inputCount, inputRows,
                                    inputColumns, outputCount, outputRows, outputColumns);
  if (manager == nullptr) return nullptr;
  if (!manager->setUp()) {
    manager->release();
    qzlogWrite(qzlogGetLogger("QZ.QZWSVC.SharedBuffer.Manager"), QZLOG_INFO, kSource, __LINE__,
               "The shared buffer manager could not be set up");
    return nullptr;
  }
  return manager;
}

// --- SharedBufferManagerImpl: the pools ---

// The first free buffer from the read index on, prepared for writing. Unless every buffer
// is ready, one may be free.
SharedBufferImpl* SharedBufferManagerImpl::takeFree(Pool& pool, int count) {
  if (pool.readyCount >= count) return nullptr;
  for (int step = 0; step < count; ++step) {
    const int index = (pool.readIndex + step) % count;
    if (pool.freeFlags[index] == 0) continue;
    SharedBufferImpl* const buffer = pool.buffers[index];
    if (!buffer->prepare(true)) return nullptr;
    pool.freeFlags[index] = 0;
    return buffer;
  }
  return nullptr;
}

SharedBufferImpl* SharedBufferManagerImpl::takeReady(Pool& pool, int count) {
  if (pool.readyCount <= 0) return nullptr;
  SharedBufferImpl* const buffer = pool.buffers[pool.readIndex];
  pool.readIndex = (pool.readIndex + 1) % count;
  // Its cells were made when it was filled, so preparing it for reading cannot fail.
  buffer->prepare(false);
  --pool.readyCount;
  return buffer;
}

void SharedBufferManagerImpl::getCounts(const Pool& pool, int count, int* ready, int* free) {
  int freeCount = 0;
  for (int index = 0; index < count; ++index) freeCount += pool.freeFlags[index];
  if (ready != nullptr) *ready = pool.readyCount;
  if (free != nullptr) *free = freeCount;
}

void SharedBufferManagerImpl::wake(Waiter& waiter) {
  if (!waiter.waiting) return;
  waiter.waiting = false;
  qzEventPost(waiter.event, 1);
}

SharedBuffer* SharedBufferManagerImpl::getFreeInput() {
  QzLockHold held(lock_);
  return takeFree(input_, inputCount_);
}

SharedBuffer* SharedBufferManagerImpl::getReadyOutput() {
  QzLockHold held(lock_);
  return takeReady(output_, outputCount_);
}

void SharedBufferManagerImpl::getInputCounts(int* ready, int* free) {
  QzLockHold held(lock_);
  getCounts(input_, inputCount_, ready, free);
}

void SharedBufferManagerImpl::getOutputCounts(int* ready, int* free) {
  QzLockHold held(lock_);
  getCounts(output_, outputCount_, ready, free);
}

void SharedBufferManagerImpl::giveBack(SharedBuffer* buffer, bool input, bool consumed) {
  QzLockHold held(lock_);
  Pool& pool = input ? input_ : output_;
  const int count = input ? inputCount_ : outputCount_;
  int index = 0;
  while (index < count && pool.buffers[index] != buffer) ++index;
  if (index == count) return;  // not one of this pool's buffers
  if (consumed) {
    pool.freeFlags[index] = 1;
    wake(input ? inputFreeOrOutputReady_ : outputFree_);
    return;
  }
  // A filled buffer joins the ready queue at its end. It is already there when buffers are
  // filled in the order they were taken and read ones come back in the order they were
  // read; otherwise it changes places with the buffer there (free or lent out), so that
  // the queue never counts a buffer that is not ready.
  const int end = (pool.readIndex + pool.readyCount) % count;
  if (end != index) {
    std::swap(pool.buffers[end], pool.buffers[index]);
    std::swap(pool.freeFlags[end], pool.freeFlags[index]);
  }
  ++pool.readyCount;
  Waiter& waiter = input ? inputReady_ : inputFreeOrOutputReady_;
  if (waiter.waiting) qzEventPost(waiter.event, 1);
}

// --- SharedBufferManagerImpl: waiting ---

SharedBufferManagerImpl::Waiter& SharedBufferManagerImpl::waiterOf(SharedBufferEvent event) {
  switch (event) {
    case SharedBufferEvent::inputFreeOrOutputReady:
      return inputFreeOrOutputReady_;
    case SharedBufferEvent::outputFree:
      return outputFree_;
    case SharedBufferEvent::inputReady:
      break;
  }
  return inputReady_;
}

bool SharedBufferManagerImpl::isWaiting(SharedBufferEvent event) {
  QzLockHold held(lock_);
  return waiterOf(event).waiting;
}

// The waiter flag is set under the lock in the same step that found nothing, and a
// give-back that finds it set posts the event, which stays signalled until the waiter
// clears it after its wait; so a give-back between the test and the wait ends the wait at
// once. Clearing comes before the next test, so no signal is cleared unseen.
template <typename Attempt>
bool SharedBufferManagerImpl::waitFor(SharedBufferWaitCB* waitCB, Waiter& waiter,
                                      bool askAfterSignal, const char* what, Attempt attempt) {
  for (;;) {
    {
      QzLockHold held(lock_);
      if (attempt()) return true;
      waiter.waiting = true;
    }
    const SharedBufferWaitHooks* const hooks = waitHooks.load(std::memory_order_acquire);
    if (hooks != nullptr && hooks->beforeWait != nullptr) hooks->beforeWait(hooks->context);
    int result = 0;
    const bool signalled = qzEventWait(1, &waiter.event, 1, kWaitMilliseconds, 0, &result) == 0;
    if (signalled) qzEventClear(waiter.event);
    if (hooks != nullptr && hooks->afterWait != nullptr)
      hooks->afterWait(hooks->context, signalled);
    if (signalled && !askAfterSignal) continue;
    const unsigned char answer = waitCB != nullptr ? waitCB->check() : SharedBufferWaitCB::goOn;
    if (answer == SharedBufferWaitCB::goOn) continue;
    if (answer == SharedBufferWaitCB::stop) {
      QzLockHold held(lock_);
      waiter.waiting = false;
    }
    qzlogWrite(logger_, QZLOG_DEBUG, kSource, __LINE__, "Wait for %s stopped by its callback",
               what);
    return false;
  }
}

bool SharedBufferManagerImpl::waitInputOrOutput(SharedBufferWaitCB* waitCB,
                                                SharedBuffer** freeInput,
                                                SharedBuffer** readyOutput) {
  if (freeInput == nullptr && readyOutput == nullptr) return false;
  if (freeInput != nullptr) *freeInput = nullptr;
  if (readyOutput != nullptr) *readyOutput = nullptr;
  return waitFor(waitCB, inputFreeOrOutputReady_, false, "free input or ready output", [&] {
    bool had = false;
    if (freeInput != nullptr) had = (*freeInput = takeFree(input_, inputCount_)) != nullptr;
    if (readyOutput != nullptr)
      had = (*readyOutput = takeReady(output_, outputCount_)) != nullptr || had;
    return had;
  });
}

SharedBuffer* SharedBufferManagerImpl::waitFreeOutput(SharedBufferWaitCB* waitCB) {
  SharedBuffer* buffer = nullptr;
  waitFor(waitCB, outputFree_, true, "free output",
          [&] { return (buffer = takeFree(output_, outputCount_)) != nullptr; });
  return buffer;
}

SharedBuffer* SharedBufferManagerImpl::waitReadyInput(SharedBufferWaitCB* waitCB) {
  SharedBuffer* buffer = nullptr;
  waitFor(waitCB, inputReady_, true, "ready input",
          [&] { return (buffer = takeReady(input_, inputCount_)) != nullptr; });
  return buffer;
}

bool SharedBufferManagerImpl::waitOutputIdle(SharedBufferWaitCB* waitCB) {
  return waitFor(waitCB, outputFree_, false, "idle output", [&] {
    int free = 0;
    getCounts(output_, outputCount_, nullptr, &free);
    return free == outputCount_;
  });
}
