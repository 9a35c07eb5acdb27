// A dependency module whose start entry fails.
extern "C" __attribute__((visibility("default"))) int QzbDepsStartup(void*) { return 7; }
extern "C" __attribute__((visibility("default"))) void QzbDepsShutdown(void*) {}
