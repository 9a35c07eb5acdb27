// Library-internal parts of the lifecycle: the global and singleton locks and the flag
// that tells start-up whether initialisation gave the catalogue its location.
#pragma once

#include "platform/bb/qzbb.h"

// The global lock guards the shutdown-handler list and the start-up functions.
void qzbGlobalLockGet();
void qzbGlobalLockRelease();
qzLockHandle qzbSingletonLock();
bool qzbErrorLocationSetByInitialize();
bool qzbGlobalLockExists();
// The directory part of the executable path given to qzbInitialize.
const char* qzbExecutableDirectoryText();
