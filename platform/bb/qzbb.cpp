// Building blocks on POSIX: a futex-backed plain lock, a shared/exclusive lock and events.
#include "platform/bb/qzbb.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <new>
#include <shared_mutex>

namespace {

enum class LockKind { plain, sharedExclusive };

// Plain lock: 0 free, 1 held, 2 held with waiters. The uncontended path is one
// compare-exchange to take and one exchange to give back.
struct PlainLock {
  std::atomic<int> state{0};

  void lock() {
    int expected = 0;
    if (state.compare_exchange_strong(expected, 1, std::memory_order_acquire)) return;
    for (int spin = 0; spin < 100; ++spin) {
      expected = 0;
      if (state.load(std::memory_order_relaxed) == 0 &&
          state.compare_exchange_weak(expected, 1, std::memory_order_acquire))
        return;
      __builtin_ia32_pause();
    }
    while (state.exchange(2, std::memory_order_acquire) != 0) state.wait(2);
  }

  void unlock() {
    if (state.exchange(0, std::memory_order_release) == 2) state.notify_one();
  }
};

// Shared/exclusive lock. qzLockRelease names no mode, so the exclusive holder is recorded
// to tell an exclusive release from a shared one.
struct SharedLock {
  std::shared_mutex mutex;
  std::atomic<pthread_t> writer{};
  std::atomic<bool> writerHeld{false};

  void lockExclusive() {
    mutex.lock();
    writer.store(pthread_self(), std::memory_order_relaxed);
    writerHeld.store(true, std::memory_order_release);
  }
  void release() {
    if (writerHeld.load(std::memory_order_acquire) &&
        pthread_equal(writer.load(std::memory_order_relaxed), pthread_self())) {
      writerHeld.store(false, std::memory_order_relaxed);
      mutex.unlock();
    } else {
      mutex.unlock_shared();
    }
  }
};

struct Lock {
  LockKind kind;
  PlainLock plain;
  SharedLock shared;
};

struct Event {
  std::mutex mutex;
  std::condition_variable signalled;
  bool set = false;
};

Lock* asLock(qzLockHandle handle) {
  return reinterpret_cast<Lock*>(handle);
}
Event* asEvent(qzEventHandle handle) {
  return reinterpret_cast<Event*>(handle);
}

}  // namespace

int qzbbInitialize(const char* executablePath, char* errorBuffer, int errorBufferSize) {
  if (executablePath == nullptr || *executablePath == '\0') {
    if (errorBuffer != nullptr && errorBufferSize > 0)
      std::snprintf(errorBuffer, static_cast<std::size_t>(errorBufferSize),
                    "No executable path was given.");
    return 1;
  }
  return 0;
}

void qzbbTerminate() {}

qzLockHandle qzLockCreate(int sharedExclusive, int held) {
  Lock* lock = new (std::nothrow) Lock;
  if (lock == nullptr) return 0;
  lock->kind = sharedExclusive != 0 ? LockKind::sharedExclusive : LockKind::plain;
  if (held != 0) {
    if (lock->kind == LockKind::sharedExclusive)
      lock->shared.lockExclusive();
    else
      lock->plain.lock();
  }
  return reinterpret_cast<qzLockHandle>(lock);
}

int qzLockGet(qzLockHandle handle, int mode, int) {
  Lock* lock = asLock(handle);
  if (lock == nullptr) return 1;
  if (lock->kind == LockKind::plain) {
    lock->plain.lock();
  } else if (mode == 0) {
    lock->shared.mutex.lock_shared();
  } else {
    lock->shared.lockExclusive();
  }
  return 0;
}

void qzLockRelease(qzLockHandle handle) {
  Lock* lock = asLock(handle);
  if (lock == nullptr) return;
  if (lock->kind == LockKind::plain)
    lock->plain.unlock();
  else
    lock->shared.release();
}

void qzLockDestroy(qzLockHandle handle) {
  delete asLock(handle);
}

qzEventHandle qzEventCreate(int) {
  return reinterpret_cast<qzEventHandle>(new (std::nothrow) Event);
}

int qzEventPost(qzEventHandle handle, int) {
  Event* event = asEvent(handle);
  if (event == nullptr) return 1;
  {
    std::lock_guard<std::mutex> guard(event->mutex);
    event->set = true;
  }
  event->signalled.notify_all();
  return 0;
}

int qzEventWait(int count, const qzEventHandle* events, int, int timeoutMs, int, int* result) {
  if (count != 1 || events == nullptr || asEvent(events[0]) == nullptr) return -1;
  Event* event = asEvent(events[0]);
  std::unique_lock<std::mutex> guard(event->mutex);
  const bool set = event->signalled.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                                             [event] { return event->set; });
  if (result != nullptr) *result = set ? 0 : -1;
  return set ? 0 : 1;
}

void qzEventClear(qzEventHandle handle) {
  Event* event = asEvent(handle);
  if (event == nullptr) return;
  std::lock_guard<std::mutex> guard(event->mutex);
  event->set = false;
}

void qzEventDestroy(qzEventHandle handle) {
  delete asEvent(handle);
}
