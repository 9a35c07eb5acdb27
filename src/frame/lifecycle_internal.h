// Library-internal parts of the lifecycle: the global and singleton locks and the flag
// that tells start-up whether initialisation gave the catalogue its location.
#pragma once

#include "platform/bb/qzbb.h"

// The global lock guards the shutdown-handler list and the start-up functions.
qzLockHandle qzbGlobalLock();
// The singleton lock; 0 before qzbInitialize and after qzbShutdown (nothing can be attached
// then, and there is no one to exclude).
qzLockHandle qzbSingletonLock();
bool qzbErrorLocationSetByInitialize();
bool qzbGlobalLockExists();
// The directory part of the executable path given to qzbInitialize.
const char* qzbExecutableDirectoryText();
