// A dependency module without its end entry.
extern "C" __attribute__((visibility("default"))) int QzbDepsStartup(void*) { return 0; }
