// Inspection of the singleton tables for tests.
#pragma once

#include "qzbase/singleton.h"

struct QzbSingletonAccess {
  // Entries of the QzbSingleton table, free ones included (0 when it is freed).
  static int entries() { return QzbSingleton::mCount; }
};

// Names with an auto-singleton record.
int qzbAutoSingletonRecords();
