/// @file
/// QzbMemPool: the process-wide small-block allocator behind strings and short buffers.
/// Requests up to 1024 bytes come from four size classes; larger ones from the heap.
/// The pool exists between qzbInitialize and the last qzbShutdown.
///
/// Example:
/// @code
/// void* block = nullptr;
/// if (QzbMemPool::getBytes(64, &block)) {
///   // ... use 64 bytes ...
///   QzbMemPool::freeBytes(block);
/// }
/// @endcode
#pragma once

#include "qzbase/defs.h"

/// Static access to the process-wide memory pool.
class QZB_EXPORT QzbMemPool {
 public:
  /// Sets *block to null first; false when there is no pool or no memory.
  static bool getBytes(unsigned int size, void** block);
  /// Gives back a block from getBytes; null is accepted.
  static void freeBytes(void* block);
  /// Request counters as text, in a library-owned buffer the next call overwrites.
  static char* getStats();

  /// Nothing to copy: the pool is process-wide.
  QzbMemPool& operator=(const QzbMemPool&) { return *this; }
};
