// The shared instance behind a QzbDatavar, for the variant's sources and their tests.
#pragma once

#include "platform/bb/qzbb.h"
#include "qzbase/variant.h"

struct QzbDatavar::Instance {
  int length;  // String: characters of the text
  // The value: a buffer from the memory pool, or for a Real an owned QzbReal.
  void* data;
  qzAtom references;
  qzbType type;  // 0 until a value is stored
  // Bytes of the value at data (0 for a Real). Buffers of the types without a fixed size
  // hold one more zero byte behind them, so that their text always ends.
  unsigned int size;
};

struct QzbDatavarAccess {
  static QzbDatavar::Instance* instance(const QzbDatavar& v) { return v.instance_; }
  static QzbDatavar::Instance*& slot(QzbDatavar& v) { return v.instance_; }
};
