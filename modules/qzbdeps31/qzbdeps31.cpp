// The product's default dependency module: start-up loads it from BASE/PLUGIN_PATH and calls
// its start entry; shutdown calls its end entry. This one has nothing to start.
#include "qzbdeps31.h"

extern "C" __attribute__((visibility("default"))) int QzbDepsStartup(void*) {
  return 0;
}
extern "C" __attribute__((visibility("default"))) void QzbDepsShutdown(void*) {}
