// The profiler: nested sections booked under their names, each with its own time (nested
// sections excluded) and its number of exits; dump writes the totals to the logger
// "QZ.RTProfiler" when its level is 1.
#include <qzbase/qzbase.h>

#include <cstdio>

namespace {

long work(long n) {
  long total = 0;
  for (long i = 0; i < n; ++i) total += i % 7;
  return total;
}

}  // namespace

int main(int, char** argv) {
  const char* error = nullptr;
  if (qzbInitialize(argv[0], &error) != 0) {
    std::fprintf(stderr, "qzbInitialize: %s\n", error);
    return 1;
  }
  RTProfiler profiler;
  long result = 0;
  for (int i = 0; i < 3; ++i) {
    profiler.enter();
    result += work(100000);
    profiler.enter();  // nested: its time is not booked under "outer"
    result += work(50000);
    profiler.exit("inner");
    profiler.exit("outer");
  }
  profiler.dump("example");
  profiler.reset("example");
  std::printf("profiled 3 outer and 3 inner sections (result %ld)\n", result);
  qzbShutdown();
  return 0;
}
