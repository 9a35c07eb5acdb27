// A dependency module that records its calls in the environment variable QZB_TEST_DEPS_CALLS.
#include <cstdlib>
#include <string>

namespace {
void record(const char* call) {
  const char* before = std::getenv("QZB_TEST_DEPS_CALLS");
  std::string calls = before != nullptr ? before : "";
  calls += call;
  setenv("QZB_TEST_DEPS_CALLS", calls.c_str(), 1);
}
}  // namespace

extern "C" __attribute__((visibility("default"))) int QzbDepsStartup(void*) {
  record("start;");
  return 0;
}
extern "C" __attribute__((visibility("default"))) void QzbDepsShutdown(void*) { record("end;"); }
