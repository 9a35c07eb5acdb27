// The small-block memory pool: four size classes of fixed blocks, larger requests from the
// heap. Each block is preceded by a one-word header naming its class (0 for heap blocks),
// so freeBytes needs no size.
//
// The blocks of each class live on a LIFO free stack guarded by the pool lock. In front of
// it every thread keeps a small LIFO cache per class, moved to and from the stack in
// batches, so that the common request takes no lock and no atomic instruction; a block may
// still be freed by any thread. Request counters are kept per thread and summed for the
// statistics.
//
// A pool destroyed while blocks are still in use (a global string outlives the library)
// keeps its chunks until the process exits, so that releasing such a block later reads
// only memory that is still held; the block itself is simply left where it is.
#include "qzbase/mempool.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/bb/lock_hold.h"
#include "platform/bb/memcheck.h"
#include "platform/bb/qzbb.h"
#include "src/core/mempool_internal.h"

namespace {

constexpr unsigned int classCount = 4;
constexpr unsigned int blockSizes[classCount] = {qzbMemPoolSmallestBlock, qzbMemPoolSecondBlock,
                                                 256, 1024};
constexpr unsigned int blocksPerRefill = 1024;
constexpr std::size_t headerSize = sizeof(void*);
// The header word always sits just before the caller's address. Blocks of 256 bytes and
// more (and heap blocks) start a word earlier, so that they are 16-byte aligned: copies
// into misaligned buffers run at half speed. Small blocks keep the dense 8-byte layout.
constexpr std::size_t alignedOffset = 16;
// A heap block's header is a null class; the word before it holds the pool generation
// that counted the block.
constexpr std::size_t heapOffset = alignedOffset;

constexpr std::size_t headerSpace(std::size_t blockSize) {
  return blockSize >= 256 ? alignedOffset : headerSize;
}
constexpr int cacheSlots = 64;
constexpr int cacheBatch = 32;

struct ChunkNode {
  void* chunk;
  ChunkNode* next;
};

// A power-of-two size, so that a header's class index is found with a shift.
struct alignas(64) SizeClass {
  std::size_t blocksPerRefill;
  std::size_t totalBlocks;
  std::size_t blockSize;
  std::size_t freeCount;
  ChunkNode* firstChunk;
  ChunkNode* lastChunk;
  void** freeStack;
};

// Counters written only by their own thread and read by anyone: plain loads and stores,
// no read-modify-write. 64-bit, so that a long-running process never sees them wrap.
struct Counter {
  std::atomic<std::uint64_t> value{0};
  void bump() { value.store(value.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed); }
  void drop() { value.store(value.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed); }
  std::uint64_t get() const { return value.load(std::memory_order_relaxed); }
};

struct Counters {
  Counter served[classCount];
  Counter unmanaged;
  Counter frees;
  Counter inUse;  // may wrap below zero on a thread that frees others' blocks
};

struct ThreadCache;

struct Pool {
  SizeClass classes[classCount];
  // Counters of threads that have ended, added up.
  std::uint64_t served[classCount];
  std::uint64_t unmanaged;
  std::uint64_t frees;
  std::uint64_t inUse;
  ThreadCache* caches;  // every thread cache of this pool, guarded by the pool lock
  Pool* retiredNext;    // the chain of destroyed pools whose blocks were still in use
};

Pool* pool = nullptr;
// Destroyed pools still holding blocks, kept (and reachable) until the process exits.
Pool* retiredPools = nullptr;
qzLockHandle poolLock = 0;
int creationCount = 0;
// Tells thread caches of an earlier pool from those of the current one.
std::atomic<std::uint64_t> poolGeneration{0};
// The generation whose caches may take the fast paths; 0 while no pool exists or a request
// failure is armed, which sends every request through the checks of the full paths.
std::atomic<std::uint64_t> fastKey{0};
std::atomic<int> failCountdown{0};
char statsBuffer[256];

struct ThreadCache {
  std::uint64_t generation = 0;
  ThreadCache* next = nullptr;
  void* blocks[classCount][cacheSlots];
  int count[classCount] = {};
  Counters counters;

  // Ready for the current pool: caches left from an earlier pool start empty.
  [[gnu::noinline, gnu::cold]] void attach() {
    const QzLockHold guard(poolLock);
    generation = poolGeneration.load(std::memory_order_relaxed);
    for (int& c : count) c = 0;
    for (Counter& c : counters.served) c.value.store(0, std::memory_order_relaxed);
    counters.unmanaged.value.store(0, std::memory_order_relaxed);
    counters.frees.value.store(0, std::memory_order_relaxed);
    counters.inUse.value.store(0, std::memory_order_relaxed);
    next = pool->caches;
    pool->caches = this;
  }

  // At thread exit: blocks go back to their stacks and counters to the pool's totals.
  ~ThreadCache() {
    if (pool == nullptr || generation != poolGeneration.load(std::memory_order_relaxed)) return;
    const QzLockHold guard(poolLock);
    for (unsigned int i = 0; i < classCount; ++i) {
      SizeClass& sizeClass = pool->classes[i];
      for (int k = 0; k < count[i]; ++k) sizeClass.freeStack[sizeClass.freeCount++] = blocks[i][k];
      pool->served[i] += counters.served[i].get();
    }
    pool->unmanaged += counters.unmanaged.get();
    pool->frees += counters.frees.get();
    pool->inUse += counters.inUse.get();
    for (ThreadCache** link = &pool->caches; *link != nullptr; link = &(*link)->next) {
      if (*link == this) {
        *link = next;
        break;
      }
    }
  }
};

// The cache itself is made on a thread's first request. The fast path reads only the
// pointer, kept in the initial-exec TLS model so that reading it is a single load; the
// owner object ends the cache at thread exit.
thread_local ThreadCache* threadCache __attribute__((tls_model("initial-exec"))) = nullptr;
// Set once the owner has ended the cache: thread-local objects destroyed after it use the
// paths without a cache rather than make one that nothing would end.
thread_local bool threadCacheEnded = false;

struct ThreadCacheOwner {
  ThreadCache* cache = nullptr;
  ~ThreadCacheOwner() {
    threadCache = nullptr;
    threadCacheEnded = true;
    delete cache;
  }
};

thread_local ThreadCacheOwner threadCacheOwner;

[[gnu::noinline, gnu::cold]] ThreadCache* newThreadCache() {
  if (threadCacheEnded) return nullptr;
  auto* created = new (std::nothrow) ThreadCache;
  if (created == nullptr) return nullptr;
  threadCacheOwner.cache = created;
  threadCache = created;
  return created;
}

// The calling thread's cache, ready for the current pool; null when none can be made.
inline ThreadCache* cache() {
  ThreadCache* c = threadCache;
  if (c == nullptr) [[unlikely]] {
    c = newThreadCache();
    if (c == nullptr) return nullptr;
  }
  if (c->generation != poolGeneration.load(std::memory_order_relaxed)) [[unlikely]]
    c->attach();
  return c;
}

bool refill(SizeClass& sizeClass) {
  const std::size_t offset = headerSpace(sizeClass.blockSize);
  const std::size_t slot = offset + sizeClass.blockSize;
  auto* chunk = static_cast<unsigned char*>(std::malloc(sizeClass.blocksPerRefill * slot));
  auto** stack = static_cast<void**>(
      std::malloc((sizeClass.totalBlocks + sizeClass.blocksPerRefill) * sizeof(void*)));
  auto* node = static_cast<ChunkNode*>(std::malloc(sizeof(ChunkNode)));
  if (chunk == nullptr || stack == nullptr || node == nullptr) {
    std::free(chunk);
    std::free(stack);
    std::free(node);
    return false;
  }
  // Only an empty stack is refilled, so the old one holds no entries.
  std::free(sizeClass.freeStack);
  sizeClass.freeStack = stack;
  sizeClass.totalBlocks += sizeClass.blocksPerRefill;
  for (std::size_t i = 0; i < sizeClass.blocksPerRefill; ++i) {
    unsigned char* block = chunk + i * slot + offset;
    void* owner = &sizeClass;
    std::memcpy(block - headerSize, &owner, headerSize);
    stack[i] = block;
    qzMemPoison(block, sizeClass.blockSize);
  }
  sizeClass.freeCount = sizeClass.blocksPerRefill;
  node->chunk = chunk;
  node->next = nullptr;
  if (sizeClass.lastChunk != nullptr)
    sizeClass.lastChunk->next = node;
  else
    sizeClass.firstChunk = node;
  sizeClass.lastChunk = node;
  return true;
}

void releaseClass(SizeClass& sizeClass) {
  for (ChunkNode* node = sizeClass.firstChunk; node != nullptr;) {
    ChunkNode* next = node->next;
    qzMemUnpoison(node->chunk, sizeClass.blocksPerRefill *
                                   (headerSpace(sizeClass.blockSize) + sizeClass.blockSize));
    std::free(node->chunk);
    std::free(node);
    node = next;
  }
  std::free(sizeClass.freeStack);
}

// The index of the current pool's class that a block header names; classCount or more for
// a class of a destroyed pool.
inline std::uintptr_t classIndex(const SizeClass* owner) {
  return (reinterpret_cast<std::uintptr_t>(owner) -
          reinterpret_cast<std::uintptr_t>(pool->classes)) /
         sizeof(SizeClass);
}

inline unsigned int classOf(unsigned int size) {
  if (size <= qzbMemPoolSmallestBlock) return 0;
  if (size <= qzbMemPoolSecondBlock) return 1;
  if (size <= 256) return 2;
  return 3;
}

inline bool injectedFailure() {
  if (failCountdown.load(std::memory_order_relaxed) == 0) return false;
  if (failCountdown.fetch_sub(1, std::memory_order_relaxed) != 1) return false;
  fastKey.store(poolGeneration.load(std::memory_order_relaxed), std::memory_order_relaxed);
  return true;
}

// True when the calling thread's cache belongs to the current pool and no failure is armed.
inline bool fastPath(const ThreadCache* c) {
  return c != nullptr && c->generation == fastKey.load(std::memory_order_relaxed);
}

// Moves a batch from the top of the class's stack into the cache, keeping the stack's
// order, so the cache hands out what the stack would have handed out next.
[[gnu::noinline]] bool takeBatch(ThreadCache& c, unsigned int index) {
  const QzLockHold guard(poolLock);
  SizeClass& sizeClass = pool->classes[index];
  if (sizeClass.freeCount == 0 && !refill(sizeClass)) return false;
  const int n =
      static_cast<int>(sizeClass.freeCount < cacheBatch ? sizeClass.freeCount : cacheBatch);
  sizeClass.freeCount -= static_cast<std::size_t>(n);
  std::memcpy(c.blocks[index], sizeClass.freeStack + sizeClass.freeCount, n * sizeof(void*));
  c.count[index] = n;
  return true;
}

// Gives the older half of a full cache back to the class's stack.
[[gnu::noinline]] void giveBatch(ThreadCache& c, unsigned int index) {
  const QzLockHold guard(poolLock);
  SizeClass& sizeClass = pool->classes[index];
  std::memcpy(sizeClass.freeStack + sizeClass.freeCount, c.blocks[index],
              cacheBatch * sizeof(void*));
  sizeClass.freeCount += cacheBatch;
  std::memmove(c.blocks[index], c.blocks[index] + cacheBatch,
               (cacheSlots - cacheBatch) * sizeof(void*));
  c.count[index] -= cacheBatch;
}

}  // namespace

namespace {

[[gnu::noinline]] bool getBytesFully(unsigned int size, void** block) {
  if (pool == nullptr || injectedFailure()) return false;
  ThreadCache* const c = cache();
  if (c == nullptr) return false;
  if (size > blockSizes[classCount - 1]) {
    auto* start = static_cast<unsigned char*>(std::malloc(std::size_t{size} + heapOffset));
    if (start == nullptr) return false;
    const std::uint64_t generation = poolGeneration.load(std::memory_order_relaxed);
    std::memset(start, 0, heapOffset);
    std::memcpy(start, &generation, sizeof generation);
    *block = start + heapOffset;
    c->counters.unmanaged.bump();
  } else {
    const unsigned int index = classOf(size);
    c->counters.served[index].bump();
    if (c->count[index] == 0 && !takeBatch(*c, index)) return false;
    void* taken = c->blocks[index][--c->count[index]];
    qzMemUnpoison(taken, blockSizes[index]);
    *block = taken;
  }
  c->counters.inUse.bump();
  return true;
}

}  // namespace

bool QzbMemPool::getBytes(unsigned int size, void** block) {
  ThreadCache* const c = threadCache;
  if (fastPath(c) && size <= blockSizes[classCount - 1]) [[likely]] {
    const unsigned int index = classOf(size);
    if (c->count[index] != 0) [[likely]] {
      c->counters.served[index].bump();
      void* taken = c->blocks[index][--c->count[index]];
      qzMemUnpoison(taken, blockSizes[index]);
      *block = taken;
      c->counters.inUse.bump();
      return true;
    }
  }
  *block = nullptr;
  return getBytesFully(size, block);
}

namespace {

[[gnu::noinline]] void freeBytesFully(void* block) {
  unsigned char* header = static_cast<unsigned char*>(block) - headerSize;
  SizeClass* owner;
  std::memcpy(&owner, header, headerSize);
  unsigned char* const heapStart = static_cast<unsigned char*>(block) - heapOffset;
  std::uint64_t heapGeneration = 0;
  if (owner == nullptr) std::memcpy(&heapGeneration, heapStart, sizeof heapGeneration);
  if (pool == nullptr || (owner != nullptr && classIndex(owner) >= classCount) ||
      (owner == nullptr && heapGeneration != poolGeneration.load(std::memory_order_relaxed))) {
    // A block that outlived its pool: heap blocks go back to the heap uncounted, pool
    // blocks stay in their destroyed pool's chunks.
    if (owner == nullptr)
      std::free(heapStart);
    else
      qzMemPoison(block, owner->blockSize);
    return;
  }
  ThreadCache* const c = cache();
  if (owner == nullptr) {
    std::free(heapStart);
    if (c != nullptr) {
      c->counters.inUse.drop();
    } else {
      const QzLockHold guard(poolLock);
      --pool->inUse;
    }
    return;
  }
  qzMemPoison(block, owner->blockSize);
  if (c == nullptr) {
    // No cache for this thread: straight back onto the class's stack.
    const QzLockHold guard(poolLock);
    owner->freeStack[owner->freeCount++] = block;
    ++pool->frees;
    --pool->inUse;
    return;
  }
  c->counters.inUse.drop();
  const auto index = static_cast<unsigned int>(classIndex(owner));
  if (c->count[index] == cacheSlots) giveBatch(*c, index);
  c->blocks[index][c->count[index]++] = block;
  c->counters.frees.bump();
}

}  // namespace

void QzbMemPool::freeBytes(void* block) {
  if (block == nullptr) return;
  ThreadCache* const c = threadCache;
  if (fastPath(c)) [[likely]] {
    SizeClass* owner;
    std::memcpy(&owner, static_cast<unsigned char*>(block) - headerSize, headerSize);
    const std::uintptr_t index = classIndex(owner);
    if (index < classCount) {
      if (c->count[index] != cacheSlots) [[likely]] {
        qzMemPoison(block, owner->blockSize);
        c->counters.inUse.drop();
        c->blocks[index][c->count[index]++] = block;
        c->counters.frees.bump();
        return;
      }
    }
  }
  freeBytesFully(block);
}

char* QzbMemPool::getStats() {
  if (pool == nullptr) {
    std::snprintf(statsBuffer, sizeof statsBuffer, "No memory pool");
    return statsBuffer;
  }
  std::uint64_t served[classCount];
  std::uint64_t unmanaged;
  std::uint64_t frees;
  {
    const QzLockHold guard(poolLock);
    for (unsigned int i = 0; i < classCount; ++i) served[i] = pool->served[i];
    unmanaged = pool->unmanaged;
    frees = pool->frees;
    for (const ThreadCache* c = pool->caches; c != nullptr; c = c->next) {
      for (unsigned int i = 0; i < classCount; ++i) served[i] += c->counters.served[i].get();
      unmanaged += c->counters.unmanaged.get();
      frees += c->counters.frees.get();
    }
  }
  const std::uint64_t total = served[0] + served[1] + served[2] + served[3] + unmanaged;
  std::snprintf(statsBuffer, sizeof statsBuffer,
                "Tiny: %lu Small %lu Med: %lu Large: %lu Unmanaged: %lu Total: %lu Frees: %lu",
                static_cast<unsigned long>(served[0]), static_cast<unsigned long>(served[1]),
                static_cast<unsigned long>(served[2]), static_cast<unsigned long>(served[3]),
                static_cast<unsigned long>(unmanaged), static_cast<unsigned long>(total),
                static_cast<unsigned long>(frees));
  return statsBuffer;
}

bool qzbMemPoolCreate() {
  if (creationCount > 0) {
    ++creationCount;
    return true;
  }
  poolLock = qzLockCreate(0, 0);
  if (poolLock == 0) return false;
  auto* created = static_cast<Pool*>(std::calloc(1, sizeof(Pool)));
  if (created == nullptr) {
    qzLockDestroy(poolLock);
    poolLock = 0;
    return false;
  }
  for (unsigned int i = 0; i < classCount; ++i) {
    SizeClass& sizeClass = created->classes[i];
    sizeClass.blocksPerRefill = blocksPerRefill;
    sizeClass.blockSize = blockSizes[i];
    if (!refill(sizeClass)) {
      for (unsigned int j = 0; j <= i; ++j) releaseClass(created->classes[j]);
      std::free(created);
      qzLockDestroy(poolLock);
      poolLock = 0;
      return false;
    }
  }
  pool = created;
  const std::uint64_t generation = poolGeneration.fetch_add(1, std::memory_order_relaxed) + 1;
  if (failCountdown.load(std::memory_order_relaxed) == 0)
    fastKey.store(generation, std::memory_order_relaxed);
  creationCount = 1;
  return true;
}

void qzbMemPoolDestroy() {
  if (creationCount == 0 || --creationCount > 0) return;
  const long inUse = qzbMemPoolBlocksInUse();
  qzLockDestroy(poolLock);
  poolLock = 0;
  if (inUse != 0) {
    pool->retiredNext = retiredPools;
    retiredPools = pool;
  } else {
    for (SizeClass& sizeClass : pool->classes) releaseClass(sizeClass);
    std::free(pool);
  }
  pool = nullptr;
  // Caches of live threads now belong to no pool; they start empty with the next one.
  poolGeneration.fetch_add(1, std::memory_order_relaxed);
  fastKey.store(0, std::memory_order_relaxed);
}

void qzbMemPoolFailRequest(int n) {
  failCountdown.store(n, std::memory_order_relaxed);
  fastKey.store(n == 0 && pool != nullptr ? poolGeneration.load(std::memory_order_relaxed) : 0,
                std::memory_order_relaxed);
}

long qzbMemPoolBlocksInUse() {
  if (pool == nullptr) return 0;
  const QzLockHold guard(poolLock);
  std::uint64_t inUse = pool->inUse;
  for (const ThreadCache* c = pool->caches; c != nullptr; c = c->next)
    inUse += c->counters.inUse.get();
  return static_cast<long>(inUse);
}
