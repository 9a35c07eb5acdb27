// Library start and stop: nested qzbInitialize/qzbShutdown, shutdown handlers and the
// catalogue text functions.
#include "qzbase/lifecycle.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "platform/bb/lock_hold.h"
#include "platform/bb/qzbb.h"
#include "platform/fio/fio.h"
#include "platform/log/qzlog.h"
#include "platform/msg/qzmsg13.h"
#include "platform/sys/sysservices.h"
#include "qzbase/directory.h"
#include "src/config/config_options_internal.h"
#include "src/core/mempool_internal.h"
#include "src/frame/lifecycle_internal.h"
#include "src/frame/startup_internal.h"
#include "src/frame/startup_options.h"

namespace {

constexpr int errorTextSize = 256;
constexpr int pathSize = 260;

struct ShutdownHandler {
  void (*handler)(void*);
  void* argument;
  ShutdownHandler* next;
};

int nestingCount = 0;
char errorText[errorTextSize];
qzLockHandle globalLock = 0;
qzLockHandle singletonLock = 0;
bool errorLocationSet = false;
char executableDirectory[261];
ShutdownHandler* handlers = nullptr;

void destroyLock(qzLockHandle& lock) {
  if (lock != 0) qzLockDestroy(lock);
  lock = 0;
}

// Gives the catalogue a default location under the product home when none is set.
void defaultErrorLocation() {
  // A value too long for the buffer is still a value: leave it as the user set it.
  char location[pathSize];
  if (np_env_get(qzbopt::kErrorLocation, location, sizeof location) > 0) return;
  char home[pathSize];
  np_env_get(qzbopt::kHome, home, sizeof home);
  if (home[0] == '\0') return;
  const QzbString msg = qzbConcatPath(
      qzbConcatPath(QzbString(home, true), QzbString("share", true)), QzbString("msg", true));
  if (msg.length() == 0) return;
  if (np_env_set(qzbopt::kErrorLocation, msg.asCstr()) == 0) errorLocationSet = true;
}

int fail(const char* message, bool pool, const char** errorOut) {
  if (message != nullptr) std::snprintf(errorText, sizeof errorText, "%s", message);
  --nestingCount;
  destroyOptionStore();
  if (pool) qzbMemPoolDestroy();
  destroyLock(globalLock);
  destroyLock(singletonLock);
  qzbbTerminate();
  if (errorOut != nullptr) *errorOut = errorText;
  return 1;
}

}  // namespace

extern "C" int qzbInitialize(const char* executablePath, const char** errorOut) {
  if (++nestingCount > 1) return 0;
  if (executablePath != nullptr && std::strlen(executablePath) >= 261) {
    --nestingCount;
    std::snprintf(errorText, sizeof errorText, "Executable path exceeds maximum path length.");
    if (errorOut != nullptr) *errorOut = errorText;
    return 1;
  }
  char directory[261];
  char name[260];
  if (executablePath == nullptr ||
      np_fio_pparse(executablePath, directory, sizeof directory, name, sizeof name) != 0 ||
      directory[0] == '\0') {
    --nestingCount;
    std::snprintf(errorText, sizeof errorText, "Path to executable could not be determined.");
    if (errorOut != nullptr) *errorOut = errorText;
    return 1;
  }
  if (qzbbInitialize(executablePath, errorText, errorTextSize) != 0)
    return fail(nullptr, false, errorOut);
  if (qzlogInitialize() != 0) return fail("Failed to initialize logging.", false, errorOut);
  globalLock = qzLockCreate(0, 0);
  if (globalLock == 0) return fail("Failed to create global mutex", false, errorOut);
  singletonLock = qzLockCreate(0, 0);
  if (singletonLock == 0) return fail("Failed to create singleton mutex", false, errorOut);
  if (!qzbMemPoolCreate()) return fail("Failed to initialize QZ mem pool", false, errorOut);
  if (!createOptionStore()) return fail("Failed to create config options", true, errorOut);
  std::memcpy(executableDirectory, directory, sizeof executableDirectory);
  defaultErrorLocation();
  qzbStartupClearUserPath();
  return 0;
}

extern "C" void qzbShutdown() {
  if (nestingCount == 0 || --nestingCount > 0) return;
  unloadDependencyModule();
  // The list is emptied as it runs, so a later initialisation starts with no handlers.
  ShutdownHandler* node = handlers;
  handlers = nullptr;
  while (node != nullptr) {
    ShutdownHandler* next = node->next;
    node->handler(node->argument);
    delete node;
    node = next;
  }
  destroyOptionStore();
  qzbMemPoolDestroy();
  qzmsg13_terminate();
  destroyLock(globalLock);
  destroyLock(singletonLock);
  errorLocationSet = false;
  qzbbTerminate();
}

extern "C" void qzbRegisterShutdownHandler(void (*handler)(void*), void* argument) {
  if (handler == nullptr || globalLock == 0) return;
  const QzLockHold hold(globalLock);
  auto* node = new (std::nothrow) ShutdownHandler{handler, argument, handlers};
  if (node != nullptr) handlers = node;
}

qzLockHandle qzbGlobalLock() {
  return globalLock;
}
qzLockHandle qzbSingletonLock() {
  return singletonLock;
}
bool qzbGlobalLockExists() {
  return globalLock != 0;
}
const char* qzbExecutableDirectoryText() {
  return executableDirectory;
}
bool qzbErrorLocationSetByInitialize() {
  return errorLocationSet;
}

const char* qzbVersion() {
  return QZB_VERSION;
}
