/// @file
/// Shared buffers: tables of QzbDatavar cells that threads hand to each other without
/// copying. A manager owns two fixed pools of buffers, the input pool and the output pool.
/// A producer takes a free buffer, fills rows and gives it back as ready; a consumer takes the
/// oldest ready buffer, reads its rows and gives it back as free. Threads that find nothing
/// to take wait on events in steps of 250 ms and ask a wait callback whether to go on.
///
/// The manager's operations may be called from any thread. A buffer is used by the one
/// thread that took it, until it gives it back. Buffers of one pool become ready in the order
/// in which they are given back as filled.
///
/// Example:
/// @code
/// SharedBufferManager* manager = ssSharedBufferManager(3, 100, 2, 0, 0, 0);
/// SharedBuffer* buffer = nullptr;
/// manager->waitInputOrOutput(nullptr, &buffer, nullptr);   // producer: a free input buffer
/// for (QzbDatavar* row; (row = buffer->nextRow()) != nullptr;) row[0].assign(1);
/// buffer->giveBack();                                      // ready for the consumer
/// SharedBuffer* ready = manager->waitReadyInput(nullptr);  // consumer (another thread)
/// @endcode
#pragma once

#include "qzbase/defs.h"
#include "qzbase/variant.h"

/// Asked by a waiting operation whether to go on waiting. A waiting operation given no
/// callback waits until it has what it waits for.
class QZB_EXPORT SharedBufferWaitCB {
 public:
  /// 0 (goOn): wait again; 1 (stop): stop waiting; any other value: stop waiting and leave
  /// the waiter registered, so that a later give-back still signals the manager's event.
  virtual unsigned char check() = 0;

  /// check() result: wait again.
  static constexpr unsigned char goOn = 0;
  /// check() result: stop waiting.
  static constexpr unsigned char stop = 1;

 protected:
  ~SharedBufferWaitCB() = default;
};

/// A buffer of rows of QzbDatavar cells, filled by a producer and read by a consumer.
class QZB_EXPORT SharedBuffer {
 public:
  /// The number of cells of each row.
  virtual int getColumnCount() = 0;
  /// The number of rows the buffer can hold.
  virtual int getRowCapacity() = 0;
  /// While writing: rows written so far; while reading: rows still to read.
  virtual int getRowCount() = 0;
  /// The getColumnCount() cells of the next row, or null when the buffer has no more (its
  /// capacity while writing, the rows written while reading).
  virtual QzbDatavar* nextRow() = 0;
  /// Returns the buffer to its manager: as ready after writing, as free after reading. The
  /// buffer must not be used afterwards.
  virtual void giveBack() = 0;
  /// Readies the buffer for filling or for reading; the manager calls it before it hands the
  /// buffer out. The cells are made on first use: when the full capacity cannot be had, the
  /// capacity is divided by 4 until it can; false (the buffer unchanged) when no row can.
  virtual bool prepare(bool forWriting) = 0;

 protected:
  ~SharedBuffer() = default;
};

/// Hands buffers between producers and consumers: two pools (input and output) of free and ready
/// buffers.
class QZB_EXPORT SharedBufferManager {
 public:
  /// A free input buffer prepared for writing, or null; does not wait.
  virtual SharedBuffer* getFreeInput() = 0;
  /// Waits until a free input buffer (when freeInput is given) or a ready output buffer (when
  /// readyOutput is given) can be had, and hands out what can be had. The callback is asked
  /// after each wait that timed out. Both out-parameters are set to null first; false at
  /// once when both are null, and false when the callback stopped the wait.
  virtual bool waitInputOrOutput(SharedBufferWaitCB* waitCB, SharedBuffer** freeInput,
                                 SharedBuffer** readyOutput) = 0;
  /// Waits for a free output buffer, prepared for writing; null when the callback, asked
  /// after every wait, stopped the wait.
  virtual SharedBuffer* waitFreeOutput(SharedBufferWaitCB* waitCB) = 0;
  /// Waits for the oldest ready input buffer, prepared for reading; null when the callback,
  /// asked after every wait, stopped the wait.
  virtual SharedBuffer* waitReadyInput(SharedBufferWaitCB* waitCB) = 0;
  /// The oldest ready output buffer, prepared for reading, or null; does not wait.
  virtual SharedBuffer* getReadyOutput() = 0;
  /// Ready buffers and free buffers of a pool (either pointer may be null).
  ///@{
  virtual void getInputCounts(int* ready, int* free) = 0;
  virtual void getOutputCounts(int* ready, int* free) = 0;
  ///@}
  /// Called by SharedBuffer::giveBack: a filled buffer becomes ready, a consumed one free.
  virtual void giveBack(SharedBuffer* buffer, bool input, bool consumed) = 0;
  /// Destroys the manager and all its buffers; no buffer may be in use.
  virtual void release() = 0;
  /// Waits until every output buffer is free; the callback is asked after each wait that
  /// timed out. False when the callback stopped the wait.
  virtual bool waitOutputIdle(SharedBufferWaitCB* waitCB) = 0;

 protected:
  ~SharedBufferManager() = default;
};

/// A manager with the given numbers of buffers, rows and columns per pool (a pool with a
/// count of 0 or less has no buffers). When memory runs short a pool keeps the buffers made
/// before the shortage, at least one. Null when it cannot be set up or a pool with buffers is
/// given a negative row or column count. The caller ends the manager with release().
QZB_EXPORT SharedBufferManager* ssSharedBufferManager(int inputCount, int inputRows,
                                                      int inputColumns, int outputCount,
                                                      int outputRows, int outputColumns);
