// Holding a lock of the building blocks for one scope.
#pragma once

#include "platform/bb/qzbb.h"

// Holds `lock` from construction to destruction (or release()), exclusively or shared (a
// shared/exclusive lock only). A lock of 0 (none was made) is not taken: held() tells.
class QzLockHold {
 public:
  explicit QzLockHold(qzLockHandle lock, int mode = QZ_LOCK_EXCLUSIVE) : lock_(lock) {
    if (lock_ != 0) qzLockGet(lock_, mode, QZ_LOCK_WAIT);
  }
  ~QzLockHold() { release(); }
  QzLockHold(const QzLockHold&) = delete;
  QzLockHold& operator=(const QzLockHold&) = delete;

  bool held() const { return lock_ != 0; }
  // Lets the lock go before the end of the scope.
  void release() {
    if (lock_ != 0) qzLockRelease(lock_);
    lock_ = 0;
  }

 private:
  qzLockHandle lock_;
};
