// Building blocks: process set-up, locks, atomic counters and events, which every other
// component and the library build on. The lowest component: it may include the C++
// standard library, POSIX threads and the sanitizer interface (memcheck.h), and no other
// part of the platform layer.
#pragma once

#include <atomic>
#include <cstdint>

// 0 on success; otherwise non-zero with a reason written into errorBuffer.
int qzbbInitialize(const char* executablePath, char* errorBuffer, int errorBufferSize);
void qzbbTerminate();

// Locks. qzLockCreate(0, 0) makes a plain lock, not held on return; qzLockCreate(1, 1)
// makes a shared/exclusive lock that comes back held exclusively by the caller.
// Handles are non-zero; 0 means failure.
using qzLockHandle = std::uintptr_t;
qzLockHandle qzLockCreate(int sharedExclusive, int held);
// The modes of qzLockGet (shared for shared/exclusive locks only) and its wait argument.
enum : int { QZ_LOCK_SHARED = 0, QZ_LOCK_EXCLUSIVE = 1 };
enum : int { QZ_LOCK_WAIT = 1 };
// Returns when the lock is held in `mode`; `wait` is always QZ_LOCK_WAIT.
int qzLockGet(qzLockHandle lock, int mode, int wait);
void qzLockRelease(qzLockHandle lock);
void qzLockDestroy(qzLockHandle lock);

// Atomic counters, stored inside the object they count.
struct qzAtom {
  std::atomic<std::int32_t> value;
};
inline void qzAtomInit(qzAtom* atom, std::int32_t initial) {
  atom->value.store(initial, std::memory_order_relaxed);
}
inline void qzAtomAdd(qzAtom* atom) {
  atom->value.fetch_add(1, std::memory_order_relaxed);
}
// Returns the new value; the caller frees the counted object when it is below 1.
inline std::int32_t qzAtomSub(qzAtom* atom) {
  return atom->value.fetch_sub(1, std::memory_order_acq_rel) - 1;
}
inline std::int32_t qzAtomGet(const qzAtom* atom) {
  return atom->value.load(std::memory_order_acquire);
}

// Events: auto-waking, manually cleared.
using qzEventHandle = std::uintptr_t;
qzEventHandle qzEventCreate(int flags);
int qzEventPost(qzEventHandle event, int wake);
// Waits for one of `count` events (the library passes 1) up to timeoutMs; 0 when
// signalled, non-zero when the time limit passed. *result receives the signalled index.
int qzEventWait(int count, const qzEventHandle* events, int any, int timeoutMs, int flags,
                int* result);
void qzEventClear(qzEventHandle event);
void qzEventDestroy(qzEventHandle event);
